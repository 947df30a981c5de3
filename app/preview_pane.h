#pragma once

// The preview pane beside the editor: a web view showing the page that the generator made in
// memory, served through Velko's own URL scheme with the output directory as its base. Links
// never navigate it away: they are reported to the window.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "page_preview.h"

class QWebEngineProfile;
class QWebEngineView;

namespace velko {

class PreviewPage;
class PreviewSchemeHandler;

class PreviewPane : public QWidget {
    Q_OBJECT

  public:
    // The scheme of the pane's pages: "velko-preview://site/dir/a.html".
    static constexpr const char* kScheme = "velko-preview";
    static constexpr const char* kHost = "site";
    // Registers the scheme and the settings WebEngine needs; call before the QApplication is
    // made.
    static void RegisterScheme();

    explicit PreviewPane(QWidget* parent = nullptr);
    ~PreviewPane() override;

    // Shows a page made by the generator; an error is shown over the last page shown. An update
    // of the page shown keeps the scroll position; another page starts at the top.
    void ShowResult(const PagePreviewResult& result);
    // Scrolls to `share` (0 the top, 1 the end) of the page.
    void ScrollToShare(double share);
    // Forgets the page shown (another project).
    void Clear();

    QWebEngineView* View() const { return view_; }
    // Pages loaded so far (tests and the benchmark).
    int LoadsFinished() const { return loadsFinished_; }
    // Updates shown by replacing the body in place (no load).
    int UpdatesInPlace() const { return updatesInPlace_; }
    const QString& OutputName() const { return outputName_; }
    bool ShowsError() const { return showsError_; }

  signals:
    // A link to a file below the output directory (its path there) or to another address.
    void InternalLinkClicked(const QString& outputName);
    void ExternalLinkClicked(const QString& url);
    // A page (or an error) is shown and scrolled.
    void PageShown();

  private:
    void Load(const QByteArray& html, const QString& outputName, const QString& outputDir);

    QWebEngineProfile* profile_ = nullptr;
    PreviewSchemeHandler* handler_ = nullptr;
    PreviewPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    std::string lastGoodHtml_;
    QString outputName_;
    QString outputDir_;
    bool showsError_ = false;
    int loadsFinished_ = 0;
    // The scroll position to restore when the load in progress finishes; -1 for the top.
    double restoreY_ = -1;
    int loadsStarted_ = 0;
    int updatesInPlace_ = 0;
    QByteArray shownHtml_;  // the page as shown (with an error box over it, if any)
};

}  // namespace velko
