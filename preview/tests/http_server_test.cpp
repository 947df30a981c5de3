// The preview server in-process on a free port, against a real output directory: which request
// targets reach which file (and which get 404), content types, methods, and what is put into
// HTML pages on the way out while the files on disk stay as they are.

#include "http_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "busy_port.h"
#include "file_io.h"
#include "http_client.h"
#include "live_reload.h"
#include "temp_dir.h"
#include "velko_error.h"

namespace velko::preview {
namespace {

using testing::HttpConnection;
using testing::HttpReply;
using testing::ReloadSocketClient;

class PreviewServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Put("site/index.html", kHome);
        Put("site/sub/index.html", "<p>sub</p>");
        Put("site/style.css", "body{}");
        Put("site/app.js", "x=1");
        Put("site/logo.svg", "<svg/>");
        Put("site/IMG.JPG", "jpeg");
        Put("site/font.woff2", "woff2");
        Put("site/data.bin", "bytes");
        Put("site/sub/page.html", "<html><BODY>page</BODY></html>");
        Put("site/a b.html", "<p>space</p>");
        Put("site/caf\xC3\xA9.css", "cafe{}");
        Put("site/A", "letter");
        MakeDirectories(dir_ / "site/empty");
        MakeDirectories(dir_ / "site/odd/index.html");  // a directory where a page would be
        ASSERT_EQ(::mkfifo((dir_ / "site/pipe.html").c_str(), 0600), 0);
        Put("secret.txt", "secret");
        Put("outside/page.html", "outside");
        ASSERT_EQ(::symlink((dir_ / "secret.txt").c_str(), (dir_ / "site/escape.txt").c_str()), 0);
        ASSERT_EQ(::symlink((dir_ / "outside").c_str(), (dir_ / "site/linkdir").c_str()), 0);
        ASSERT_EQ(::symlink("style.css", (dir_ / "site/inner.css").c_str()), 0);

        server_.SetRoot(dir_ / "site");
        port_ = server_.Bind(0, 1);
        server_.Start();
    }

    void Put(const std::string& relative, const std::string& text) {
        const std::string path = dir_ / relative;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
    }

    HttpConnection Client() const { return HttpConnection(port_); }

    static constexpr const char* kHome = "<html><body>home</body></html>\n";
    TempDir dir_;
    GenerationStatus status_;
    PreviewServer server_{status_};
    int port_ = 0;
};

TEST_F(PreviewServerTest, TargetsReachFilesInsideTheOutputDirectoryOnly) {
    struct Case {
        const char* target;
        int status;
        const char* contentType;  // for 200
        const char* body;         // the start of the body for 200, the Location for 301
    };
    const std::vector<Case> cases = {
        {"/", 200, "text/html; charset=utf-8", "<html><body>home"},
        {"/index.html?x=1", 200, "text/html; charset=utf-8", "<html><body>home"},
        {"/sub/", 200, "text/html; charset=utf-8", "<p>sub</p>"},
        {"/sub", 301, nullptr, "/sub/"},
        {"/sub/page.html", 200, "text/html; charset=utf-8", "<html><BODY>page"},
        {"/style.css", 200, "text/css; charset=utf-8", "body{}"},
        {"/inner.css", 200, "text/css; charset=utf-8", "body{}"},  // a link that stays inside
        {"/app.js", 200, "text/javascript; charset=utf-8", "x=1"},
        {"/logo.svg", 200, "image/svg+xml", "<svg/>"},
        {"/IMG.JPG", 200, "image/jpeg", "jpeg"},
        {"/font.woff2", 200, "font/woff2", "woff2"},
        {"/data.bin", 200, "application/octet-stream", "bytes"},
        // percent escapes: decoded once, either case, at the very end too, never in the query
        {"/st%79le.css", 200, "text/css; charset=utf-8", "body{}"},
        {"/a%20b.html", 200, "text/html; charset=utf-8", "<p>space</p>"},
        {"/caf%C3%a9.css", 200, "text/css; charset=utf-8", "cafe{}"},
        {"/%41", 200, "application/octet-stream", "letter"},
        {"/sub%2Fpage.html", 200, "text/html; charset=utf-8", "<html><BODY>page"},
        {"/style.css?q=%zz", 200, "text/css; charset=utf-8", "body{}"},
        {"/%73ub", 301, nullptr, "/%73ub/"},
        {"/a%2520b.html", 404, nullptr, nullptr},
        {"/a+b.html", 404, nullptr, nullptr},
        {"/%4", 404, nullptr, nullptr},
        // traversal, plain and encoded
        {"/../secret.txt", 404, nullptr, nullptr},
        {"/sub/../../secret.txt", 404, nullptr, nullptr},
        {"/sub/../index.html", 404, nullptr, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr, nullptr},
        {"/%2E%2E/secret.txt", 404, nullptr, nullptr},
        {"/..%2fsecret.txt", 404, nullptr, nullptr},
        {"/sub/%2e%2e%2f%2e%2e%2fsecret.txt", 404, nullptr, nullptr},
        // symbolic links out of the directory
        {"/escape.txt", 404, nullptr, nullptr},
        {"/linkdir/page.html", 404, nullptr, nullptr},
        // absolute paths, NUL, bad escapes
        {"//etc/passwd", 404, nullptr, nullptr},
        {"/%2fetc%2fpasswd", 404, nullptr, nullptr},
        {"/index.html%00.css", 404, nullptr, nullptr},
        {"/%zz", 404, nullptr, nullptr},
        {"/style.css%", 404, nullptr, nullptr},
        // missing files and a directory without index.html: no listing
        {"/missing.html", 404, nullptr, nullptr},
        {"/empty/", 404, nullptr, nullptr},
        // only regular files are served
        {"/odd/", 404, nullptr, nullptr},
        {"/pipe.html", 404, nullptr, nullptr},
    };
    HttpConnection client = Client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpReply res = client.Get(c.target);
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(res.Header("Content-Type"), c.contentType);
            EXPECT_EQ(res.body.compare(0, std::string(c.body).size(), c.body), 0) << res.body;
            EXPECT_EQ(res.Header("Cache-Control"), "no-store");
        } else if (c.status == 301) {
            EXPECT_EQ(res.Header("Location"), c.body);
        } else {
            EXPECT_EQ(res.body.find("secret"), std::string::npos);
            EXPECT_EQ(res.body.find("outside"), std::string::npos);
            EXPECT_EQ(res.body.find("<svg"), std::string::npos);
            EXPECT_EQ(res.body.find("space"), std::string::npos);
        }
    }
}

TEST_F(PreviewServerTest, OnlyGetAndHeadAreAnswered) {
    HttpConnection client = Client();
    const HttpReply head = client.Request("HEAD", "/style.css");
    ASSERT_TRUE(head) << head.error;
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.Header("Content-Length"), "6");
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        SCOPED_TRACE(method);
        const HttpReply res = client.Request(method, "/index.html", {}, "data");
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, 405);
        EXPECT_EQ(res.Header("Allow"), "GET, HEAD");
    }
    EXPECT_EQ(ReadFile(dir_ / "site/index.html"), kHome);
}

TEST_F(PreviewServerTest, HtmlGetsTheScriptAndTheBannerOfAFailedRunButTheFileStays) {
    HttpConnection client = Client();
    const std::string before = ReadFile(dir_ / "site/index.html");

    status_.BeginRun();
    status_.EndRun(std::nullopt);
    HttpReply res = client.Get("/");
    ASSERT_TRUE(res) << res.error;
    EXPECT_EQ(res.body, InjectLiveReload(kHome, "1", nullptr));
    EXPECT_NE(res.body.find("<script src=\"/__velko/reload.js\" data-generation=\"1\"></script>"),
              std::string::npos);
    EXPECT_EQ(res.body.find("Generate failed"), std::string::npos);

    status_.BeginRun();
    status_.EndRun("node 'a.source': no \"<!--\" line <here>");
    res = client.Get("/");
    ASSERT_TRUE(res) << res.error;
    EXPECT_NE(res.body.find("Generate failed: node &#39;a.source&#39;: no &quot;&lt;!--&quot; "
                            "line &lt;here&gt;"),
              std::string::npos);
    EXPECT_NE(res.body.find("data-generation=\"2\""), std::string::npos);
    // Nothing inline, so that a Content-Security-Policy of 'self' lets script and banner work.
    EXPECT_EQ(res.body.find("style=\""), std::string::npos) << res.body;
    EXPECT_EQ(res.body.find("<script>"), std::string::npos) << res.body;
    EXPECT_NE(res.body.find("<link rel=\"stylesheet\" href=\"/__velko/reload.css\">"),
              std::string::npos);
    // Not HTML: sent as it is.
    res = client.Get("/style.css");
    ASSERT_TRUE(res) << res.error;
    EXPECT_EQ(res.body, "body{}");
    // A 404 page carries the script too, so the page shows up by itself once it is written.
    res = client.Get("/missing.html");
    ASSERT_TRUE(res) << res.error;
    EXPECT_EQ(res.status, 404);
    EXPECT_NE(res.body.find("/__velko/reload.js"), std::string::npos);
    EXPECT_NE(res.body.find("Generate failed"), std::string::npos);

    EXPECT_EQ(ReadFile(dir_ / "site/index.html"), before);
}

TEST_F(PreviewServerTest, TheScriptAndTheBannerStyleAreServedFromFixedPaths) {
    HttpConnection client = Client();
    const struct {
        const char* path;
        const char* type;
        std::string_view body;
    } cases[] = {
        {"/__velko/reload.js", "text/javascript; charset=utf-8", ReloadScript()},
        {"/__velko/reload.css", "text/css; charset=utf-8", BannerStyle()},
        {"/__velko/generation", "application/json",
         "{\"generation\":0,\"running\":false,\"failed\":false,\"fresh\":[]}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpReply res = client.Get(c.path);
        ASSERT_TRUE(res) << res.error;
        EXPECT_EQ(res.status, 200);
        EXPECT_EQ(res.Header("Content-Type"), c.type);
        EXPECT_EQ(res.body, c.body);
    }
    EXPECT_NE(ReloadScript().find("/__velko/socket"), std::string_view::npos);
    EXPECT_NE(BannerStyle().find("#velko-serve-error{"), std::string_view::npos);
}

TEST_F(PreviewServerTest, TheReloadSocketSendsTheStateAndEveryChange) {
    ReloadSocketClient socket(port_);
    ASSERT_TRUE(socket.Open()) << socket.Error();
    EXPECT_EQ(socket.Next(), "{\"generation\":0,\"running\":false,\"failed\":false,\"fresh\":[]}");
    // What a page sends is read and dropped; the socket stays.
    EXPECT_TRUE(socket.Send("{\"command\":\"hello\"}"));
    EXPECT_TRUE(socket.Send(std::string(1000, 'x')));
    status_.BeginRun();
    EXPECT_EQ(socket.Next(), "{\"generation\":0,\"running\":true,\"failed\":false,\"fresh\":[]}");
    status_.EndRun("broken");
    EXPECT_EQ(socket.Next(), "{\"generation\":1,\"running\":false,\"failed\":true,\"fresh\":[]}");

    // Ten sockets at once (one per tab) all hear of the next run.
    std::vector<std::unique_ptr<ReloadSocketClient>> tabs;
    for (int i = 0; i < 10; ++i) {
        tabs.push_back(std::make_unique<ReloadSocketClient>(port_));
        ASSERT_TRUE(tabs.back()->Open()) << tabs.back()->Error();
        EXPECT_EQ(tabs.back()->Next(), "{\"generation\":1,\"running\":false,\"failed\":true,\"fresh\":[]}");
    }
    status_.BeginRun();
    status_.EndRun(std::nullopt);
    for (auto& tab : tabs) {
        std::optional<std::string> message = tab->Next();
        if (message && message->find("\"running\":true") != std::string::npos) {
            message = tab->Next();
        }
        EXPECT_EQ(message, "{\"generation\":2,\"running\":false,\"failed\":false,\"fresh\":[]}");
    }
    // A page of another site may not open it.
    ReloadSocketClient foreign(port_, "/__velko/socket", "http://evil.example");
    EXPECT_FALSE(foreign.Open());
    const HttpReply refused =
        Client().Get("/__velko/socket", {{"Connection", "Upgrade"},
                                         {"Upgrade", "websocket"},
                                         {"Sec-WebSocket-Version", "13"},
                                         {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                         {"Origin", "http://evil.example"}});
    EXPECT_EQ(refused.status, 403);
}

TEST_F(PreviewServerTest, ARequestDuringARunWaitsForItsEnd) {
    status_.BeginRun();
    HttpReply reply;
    std::thread reader([&] { reply = Client().Get("/sub/index.html"); });
    // The run writes the page after the request came; the answer must be the new page.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Put("site/sub/index.html", "<p>new</p>");
    status_.EndRun(std::nullopt);
    reader.join();
    ASSERT_TRUE(reply) << reply.error;
    EXPECT_EQ(reply.body.compare(0, 10, "<p>new</p>"), 0) << reply.body;
    EXPECT_NE(reply.body.find("data-generation=\"1\""), std::string::npos) << reply.body;
}

// A page written ahead of the run going is that run's page: it is served at once, tagged as
// that run's ("1e"), while other pages wait; the socket names it while the run goes, and after
// the run only when the run wrote it the same and did not fail.
TEST_F(PreviewServerTest, APageWrittenAheadOfTheRunIsServedAtOnceAndNamedToTheSockets) {
    ReloadSocketClient socket(port_);
    ASSERT_TRUE(socket.Open()) << socket.Error();
    ASSERT_TRUE(socket.Next());
    char* real = ::realpath((dir_ / "site/sub/page.html").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const FreshPages ahead{{real}, {"/sub/page.html"}};
    std::free(real);
    status_.BeginRun();
    EXPECT_EQ(socket.Next(), "{\"generation\":0,\"running\":true,\"failed\":false,\"fresh\":[]}");
    status_.WrittenAhead(ahead);
    EXPECT_EQ(socket.Next(),
              "{\"generation\":0,\"running\":true,\"failed\":false,\"fresh\":[\"/sub/page.html\"]}");
    std::atomic<bool> answered{false};
    HttpReply reply;
    std::thread reader([&] {
        reply = Client().Get("/sub/page.html");
        answered = true;
    });
    HttpReply waiting;
    std::thread other([&] { waiting = Client().Get("/sub/index.html"); });
    for (int i = 0; i < 1000 && !answered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(answered) << "the page written ahead waited for the run";
    Put("site/sub/index.html", "<p>new</p>");
    status_.EndRun(std::nullopt, ahead);
    reader.join();
    other.join();
    EXPECT_NE(reply.body.find("data-generation=\"1e\""), std::string::npos) << reply.body;
    EXPECT_EQ(waiting.body.compare(0, 10, "<p>new</p>"), 0) << waiting.body;
    EXPECT_EQ(socket.Next(),
              "{\"generation\":1,\"running\":false,\"failed\":false,\"fresh\":[\"/sub/page.html\"]}");
    // After the run the page is one of its pages like any other.
    EXPECT_NE(Client().Get("/sub/page.html").body.find("data-generation=\"1\""), std::string::npos);

    status_.BeginRun();
    status_.WrittenAhead(ahead);
    status_.EndRun("broken", ahead);
    std::optional<std::string> last;
    do {
        last = socket.Next();
    } while (last && last->find("\"running\":true") != std::string::npos);
    EXPECT_EQ(last, "{\"generation\":2,\"running\":false,\"failed\":true,\"fresh\":[]}");
}

TEST(LiveReload, ScriptGoesBeforeTheLastBodyEndOrAtTheEnd) {
    const std::string script = InjectLiveReload("", "7", nullptr);
    ASSERT_EQ(script, "<script src=\"/__velko/reload.js\" data-generation=\"7\"></script>");
    const struct {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<body>a</body>", "<body>a" + script + "</body>"},
        {"<body>a</BODY>\n<!-- </body> -->x", "<body>a</BODY>\n<!-- " + script + "</body> -->x"},
        {"<p>no body end</p>", "<p>no body end</p>" + script},
        {"</bod", "</bod" + script},
    };
    for (const auto& c : cases) EXPECT_EQ(InjectLiveReload(c.html, "7", nullptr), c.expected);
}

TEST(PreviewServerBind, ABusyPortWithNoneFreeAfterItIsAnErrorNamingThePortAndItsHolder) {
    const velko::testing::BusyPort held = velko::testing::HoldFreePort();
    ASSERT_GE(held.port, 0);
    const int busy = held.fd;
    const int port = held.port;

    GenerationStatus status;
    PreviewServer server(status);
    try {
        server.Bind(port, 1);
        ADD_FAILURE() << "bound a busy port";
    } catch (const VelkoError& error) {
        // The holder is found and named: this test's own process.
        EXPECT_EQ(std::string(error.what()),
                  "cannot listen on 127.0.0.1: port " + std::to_string(port) +
                      " is in use by preview_tests (process " + std::to_string(::getpid()) +
                      "); choose another port");
    }
    ::close(busy);
}

}  // namespace
}  // namespace velko::preview

namespace velko::preview {
namespace {

// The one range a "Range" header asks for: blanks around the set allowed, several ranges or
// another unit give the whole file, a range beyond the file is unsatisfiable.
TEST(RangeHeader, OneRangeOrTheWholeFile) {
    struct Case {
        const char* header;
        bool range;  // a range (or an unsatisfiable one) rather than the whole file
        std::uint64_t first, last;
        bool unsatisfiable;
    };
    const std::vector<Case> cases = {
        {"bytes=0-1", true, 0, 1, false},      {"bytes= 2-3 ", true, 2, 3, false},
        {"bytes=5-", true, 5, 9, false},       {"bytes=-4", true, 6, 9, false},
        {"bytes=8-99", true, 8, 9, false},     {"bytes=10-", true, 0, 0, true},
        {"bytes=0-1,3-4", false, 0, 0, false}, {"items=0-1", false, 0, 0, false},
        {"bytes=3-2", false, 0, 0, false},     {"bytes=x-2", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::optional<ByteRange> range = ParseRange(c.header, 10);
        ASSERT_EQ(range.has_value(), c.range);
        if (!range) continue;
        EXPECT_EQ(range->unsatisfiable, c.unsatisfiable);
        if (c.unsatisfiable) continue;
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
    }
}

}  // namespace
}  // namespace velko::preview
