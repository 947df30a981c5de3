// The preview pane: a web view on an off-the-record profile (it keeps no cache or cookie file),
// its pages served from memory by Velko's own scheme, other files from the output directory.

#include "preview_pane.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointF>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "preview_session.h"

namespace velko {

namespace {

QString QString8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QUrl PageUrl(const QString& outputName) {
    QUrl url;
    url.setScheme(QString::fromLatin1(PreviewPane::kScheme));
    url.setHost(QString::fromLatin1(PreviewPane::kHost));
    url.setPath(QStringLiteral("/") + outputName);
    return url;
}

}  // namespace

// Serves the page in memory at its own address and every other address from the output
// directory; nothing outside the output directory, symbolic links included.
class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void SetPage(const QByteArray& html, const QString& outputName, const QString& outputDir) {
        html_ = html;
        outputName_ = outputName;
        outputDir_ = outputDir;
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const std::optional<std::string> name =
            OutputNameOfPath(url.path(QUrl::FullyDecoded).toStdString());
        if (!name || url.host() != QLatin1String(PreviewPane::kHost)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString outputName = QString8(*name);
        if (outputName == outputName_) {
            Reply(job, QByteArrayLiteral("text/html"), html_);
            return;
        }
        if (outputDir_.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QString path = outputDir_ + outputName;
        if (outputName.isEmpty() || outputName.endsWith(QLatin1Char('/')))
            path += QStringLiteral("index.html");
        const QString real = QFileInfo(path).canonicalFilePath();
        const QString base = QFileInfo(outputDir_).canonicalFilePath();
        QFile file(real);
        if (real.isEmpty() || base.isEmpty() || !real.startsWith(base + QLatin1Char('/')) ||
            !QFileInfo(real).isFile() || !file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QByteArray type = QMimeDatabase().mimeTypeForFile(real).name().toLatin1();
        Reply(job, type, file.readAll());
    }

  private:
    static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type,
                      const QByteArray& data) {
        auto* buffer = new QBuffer(job);
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }

    QByteArray html_;
    QString outputName_;
    QString outputDir_;
};

// Loads only what the pane asks for; a click on a link is reported instead of followed.
class PreviewPage : public QWebEnginePage {
  public:
    PreviewPage(QWebEngineProfile* profile, PreviewPane* pane)
        : QWebEnginePage(profile, pane), pane_(pane) {}

    bool allowLoad = false;  // set while the pane loads a page of its own

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type,
                                 bool isMainFrame) override {
        if (!isMainFrame) return url.scheme() == QLatin1String(PreviewPane::kScheme);
        if (type != NavigationTypeLinkClicked && allowLoad) {
            allowLoad = false;
            return true;
        }
        Report(url);
        return false;
    }

    // A link that would open a new window (target="_blank") is reported like any other.
    QWebEnginePage* createWindow(WebWindowType) override {
        auto* catcher = new CatchingPage(profile(), this);
        return catcher;
    }

  private:
    class CatchingPage : public QWebEnginePage {
      public:
        CatchingPage(QWebEngineProfile* profile, PreviewPage* owner)
            : QWebEnginePage(profile, owner), owner_(owner) {}

      protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            owner_->Report(url);
            deleteLater();
            return false;
        }

      private:
        PreviewPage* owner_;
    };

    void Report(const QUrl& url) {
        if (url.scheme() == QLatin1String(PreviewPane::kScheme)) {
            if (url.host() != QLatin1String(PreviewPane::kHost)) return;
            const std::optional<std::string> name =
                OutputNameOfPath(url.path(QUrl::FullyDecoded).toStdString());
            if (name) emit pane_->InternalLinkClicked(QString8(*name));
            return;
        }
        if (url.scheme() == QLatin1String("javascript") || url.scheme() == QLatin1String("data") ||
            url.scheme() == QLatin1String("about") || url.isEmpty())
            return;
        emit pane_->ExternalLinkClicked(url.toString());
    }

    PreviewPane* pane_;
};

void PreviewPane::RegisterScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlPreview"));
    profile_ = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    handler_ = new PreviewSchemeHandler(this);
    profile_->installUrlSchemeHandler(kScheme, handler_);
    page_ = new PreviewPage(profile_, this);
    view_ = new QWebEngineView(this);
    view_->setObjectName(QStringLiteral("wvPreview"));
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 2, 2);
    layout->addWidget(view_);

    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        ++loadsFinished_;
        if (restoreY_ > 0) {
            page_->runJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(restoreY_),
                                 [this](const QVariant&) { emit PageShown(); });
        } else {
            emit PageShown();
        }
    });
}

PreviewPane::~PreviewPane() {
    // The page goes before the profile it was made with.
    view_->setPage(nullptr);
    delete page_;
    page_ = nullptr;
}

namespace {

// The part of a page before its body: the doctype, the html tag and the head.
QByteArray PartBeforeBody(const QByteArray& html) {
    const qsizetype body = html.toLower().indexOf("<body");
    return body < 0 ? QByteArray() : html.left(body);
}

// A JavaScript string literal of `text`.
QString ScriptString(const QByteArray& text) {
    const QByteArray json = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(
        QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

void PreviewPane::Load(const QByteArray& html, const QString& outputName,
                       const QString& outputDir) {
    const int load = ++loadsStarted_;
    const bool samePage = outputName == outputName_ && loadsFinished_ > 0;
    const QByteArray before = PartBeforeBody(html);
    // Typing changes the body: when the part before it is the same and the body has no script
    // to run, the body is replaced in place. The stylesheets stay loaded, the place stays where
    // it is, nothing flashes.
    const bool inPlace = samePage && !before.isEmpty() && before == PartBeforeBody(shownHtml_) &&
                         !html.mid(before.size()).toLower().contains("<script");
    outputName_ = outputName;
    outputDir_ = outputDir;
    shownHtml_ = html;
    handler_->SetPage(html, outputName, outputDir);
    if (inPlace) {
        page_->runJavaScript(
            QStringLiteral("(function(){var d=new DOMParser().parseFromString(%1,'text/html');"
                           "var y=window.scrollY;document.body.replaceWith(d.body);"
                           "window.scrollTo(0,y);})();")
                .arg(ScriptString(html)),
            [this, load](const QVariant&) {
                if (load != loadsStarted_) return;
                ++updatesInPlace_;
                emit PageShown();
            });
        return;
    }
    // Another page, or one whose head changed: loaded anew. An update of the page shown keeps
    // its place: the page is asked where it is scrolled to, then loaded, and scrolls there as
    // soon as it is parsed (before it is first painted) and again when it has loaded. The
    // newest page wins when updates overlap.
    auto go = [this, load, html, outputName, outputDir](double y) {
        if (load != loadsStarted_) return;
        restoreY_ = y;
        QByteArray served = html;
        if (restoreY_ > 0)
            served += QStringLiteral("<script>window.scrollTo(0, %1);</script>\n")
                          .arg(restoreY_)
                          .toLatin1();
        handler_->SetPage(served, outputName, outputDir);
        page_->allowLoad = true;
        page_->load(PageUrl(outputName));
    };
    if (!samePage) {
        go(-1);
        return;
    }
    page_->runJavaScript(QStringLiteral("window.scrollY"),
                         [go](const QVariant& y) { go(y.isValid() ? y.toDouble() : -1); });
}

void PreviewPane::ShowResult(const PagePreviewResult& result) {
    const QString outputDir = QString8(result.outputDir);
    if (result.ok) {
        // The same page again (the selection moved back and forth, a save): nothing to load.
        if (!showsError_ && result.html == lastGoodHtml_ &&
            QString8(result.outputName) == outputName_)
            return;
        showsError_ = false;
        lastGoodHtml_ = result.html;
        Load(QByteArray::fromStdString(result.html), QString8(result.outputName), outputDir);
        return;
    }
    showsError_ = true;
    // The error over the last good page, at that page's address (its files still resolve).
    Load(QByteArray::fromStdString(PageWithError(result, lastGoodHtml_)),
         lastGoodHtml_.empty() ? QStringLiteral("velko-preview-error.html") : outputName_,
         outputDir.isEmpty() ? outputDir_ : outputDir);
}

void PreviewPane::ScrollToShare(double share) {
    page_->runJavaScript(
        QStringLiteral("(function(){var e=document.scrollingElement||document.documentElement;"
                       "window.scrollTo(0,(e.scrollHeight-window.innerHeight)*%1);})();")
            .arg(share));
}

void PreviewPane::Clear() {
    lastGoodHtml_.clear();
    shownHtml_.clear();
    outputName_.clear();
    showsError_ = false;
    handler_->SetPage(QByteArray(), QString(), QString());
    page_->allowLoad = true;
    page_->setHtml(QString());
}

}  // namespace velko
