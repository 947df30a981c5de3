// The preview server in-process on a free port, against a real output directory: which request
// targets reach which file (and which get 404), content types, methods, and what is put into
// HTML pages on the way out while the files on disk stay as they are.

#include "http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "cli_child.h"
#include "file_io.h"
#include "live_reload.h"
#include "temp_dir.h"
#include "velko_error.h"

namespace velko::cli {
namespace {

// Asks a PreviewServer over real HTTP what it makes of a small tree of files. SetUp writes the
// tree, points the server at site/ and starts it, and each test then talks to port_ through a
// Client. The fixture has no generator: tests call BeginRun and EndRun on status_ themselves, and
// since the server was built on that same object, its pages and its generation endpoint follow
// those calls. The last two tests need no running server and check the script insertion and the
// failure of Bind directly.
class PreviewServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Put("site/index.html", kHome);
        Put("site/sub/index.html", "<p>sub</p>");
        Put("site/style.css", "body{}");
        Put("site/app.js", "x=1");
        Put("site/logo.svg", "<svg/>");
        // The upper-case extension is deliberate: it has to be typed as image/jpeg all the same.
        Put("site/IMG.JPG", "jpeg");
        Put("site/font.woff2", "woff2");
        Put("site/data.bin", "bytes");
        Put("site/sub/page.html", "<html><BODY>page</BODY></html>");
        MakeDirectories(dir_ / "site/empty");
        // These two lie beside site/, not in it. Their texts are what the 404 bodies are searched
        // for later.
        Put("secret.txt", "secret");
        Put("outside/page.html", "outside");
        ASSERT_EQ(::symlink((dir_ / "secret.txt").c_str(), (dir_ / "site/escape.txt").c_str()), 0);
        ASSERT_EQ(::symlink((dir_ / "outside").c_str(), (dir_ / "site/linkdir").c_str()), 0);
        // A relative link target is resolved from the link's own directory, so this one ends at
        // site/style.css and stays inside the root.
        ASSERT_EQ(::symlink("style.css", (dir_ / "site/inner.css").c_str()), 0);

        server_.SetRoot(dir_ / "site");
        // Port 0 lets the system choose a free port, so the number for the clients is known only
        // from the return value.
        port_ = server_.Bind(0, 1);
        server_.Start();
    }

    void Put(const std::string& relative, const std::string& text) {
        const std::string path = dir_ / relative;
        // Cuts the file name off, so that "site/sub/page.html" has site/sub made before the file
        // is written.
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_url_encode(false);  // the targets go out exactly as written
        return client;
    }

    static constexpr const char* kHome = "<html><body>home</body></html>\n";
    TempDir dir_;
    GenerationStatus status_;
    // Declared after status_ and dir_, so it is built after them and destroyed before them; the
    // server's status object and files outlive it.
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
    // The expected HTML bodies stop where the script may begin: before the closing body tag, or
    // after "<p>sub</p>", which has none.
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
        {"/st%79le.css", 200, "text/css; charset=utf-8", "body{}"},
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
    };
    httplib::Client client = Client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const httplib::Result res = client.Get(c.target);
        // A failed request leaves no response to dereference, so the test stops here with the
        // transport error.
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
            // Compares only the start: for "/" the first 16 characters, "<html><body>home", as the
            // script follows them.
            EXPECT_EQ(res->body.compare(0, std::string(c.body).size(), c.body), 0) << res->body;
            EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
        } else if (c.status == 301) {
            // The client does not follow redirects by default, so the 301 itself is seen here.
            EXPECT_EQ(res->get_header_value("Location"), c.body);
        } else {
            // The status alone would not show that nothing leaked. This also fails if the error
            // page quotes a target such as /../secret.txt.
            EXPECT_EQ(res->body.find("secret"), std::string::npos);
            EXPECT_EQ(res->body.find("outside"), std::string::npos);
            EXPECT_EQ(res->body.find("<svg"), std::string::npos);
        }
    }
}

TEST_F(PreviewServerTest, OnlyGetAndHeadAreAnswered) {
    httplib::Client client = Client();
    const httplib::Result head = client.Head("/style.css");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    // The length of "body{}", announced although HEAD sends no body.
    EXPECT_EQ(head->get_header_value("Content-Length"), "6");
    // All three requests are made before the first pass of the loop, since the list is built
    // first.
    for (const httplib::Result& res :
         {client.Post("/index.html"), client.Put("/index.html"), client.Delete("/index.html")}) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 405);
        EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
    }
    // Shows that the refused PUT and DELETE left the file alone.
    EXPECT_EQ(ReadFile(dir_ / "site/index.html"), kHome);
}

TEST_F(PreviewServerTest, HtmlGetsTheScriptAndTheBannerOfAFailedRunButTheFileStays) {
    httplib::Client client = Client();
    const std::string before = ReadFile(dir_ / "site/index.html");

    // A run that ends without an error text is a success; it takes the generation from 0 to 1.
    status_.BeginRun();
    status_.EndRun(std::nullopt);
    httplib::Result res = client.Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, InjectLiveReload(kHome, 1, nullptr));
    // The comparison above uses the server's own helper, so the number is also checked literally.
    EXPECT_NE(res->body.find("var g=1;"), std::string::npos);
    EXPECT_EQ(res->body.find("Generate failed"), std::string::npos);

    status_.BeginRun();
    // The message holds both kinds of quotes and angle brackets. Unescaped, its "<!--" would open
    // a comment in the page and hide what follows.
    status_.EndRun("node 'a.source': no \"<!--\" line <here>");
    res = client.Get("/");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("Generate failed: node &#39;a.source&#39;: no &quot;&lt;!--&quot; "
                             "line &lt;here&gt;"),
              std::string::npos);
    // A failed run counts as a generation too.
    EXPECT_NE(res->body.find("var g=2;"), std::string::npos);
    // Not HTML: sent as it is.
    res = client.Get("/style.css");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "body{}");
    // A 404 page carries the script too, so the page shows up by itself once it is written.
    res = client.Get("/missing.html");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("/__velko/generation"), std::string::npos);

    EXPECT_EQ(ReadFile(dir_ / "site/index.html"), before);
}

TEST_F(PreviewServerTest, TheGenerationEndpointWaitsForTheNextRun) {
    httplib::Client client = Client();
    httplib::Result now = client.Get("/__velko/generation");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->body, "{\"generation\":0,\"running\":false,\"failed\":false}\n");

    // The run comes from a second thread because this one blocks in the request below. Should the
    // run end first, generation 1 already differs from since=0, and the expected answer is the
    // same.
    std::thread finisher([this] {
        status_.BeginRun();
        status_.EndRun("broken");
    });
    const httplib::Result next = client.Get("/__velko/generation?since=0");
    // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole process.
    finisher.join();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "{\"generation\":1,\"running\":false,\"failed\":true}\n");
}

TEST(LiveReload, ScriptGoesBeforeTheLastBodyEndOrAtTheEnd) {
    // Injecting into an empty page yields the script alone, which the cases then use as the
    // expected insert.
    const std::string script = InjectLiveReload("", 7, nullptr);
    ASSERT_EQ(script.rfind("<script>", 0), 0u);
    const struct {
        std::string html;
        // The second case shows a plain text search: the last end tag counts even inside a
        // comment. The fourth has a tag cut short, which is no match.
        std::string expected;
    } cases[] = {
        {"<body>a</body>", "<body>a" + script + "</body>"},
        {"<body>a</BODY>\n<!-- </body> -->x", "<body>a</BODY>\n<!-- " + script + "</body> -->x"},
        {"<p>no body end</p>", "<p>no body end</p>" + script},
        {"</bod", "</bod" + script},
    };
    // The generation must be the 7 used for the script above, or the texts would differ.
    for (const auto& c : cases) EXPECT_EQ(InjectLiveReload(c.html, 7, nullptr), c.expected);
}

TEST(PreviewServerBind, ABusyPortWithNoneFreeAfterItIsAnErrorNamingThePorts) {
    // The port stays busy as long as the returned descriptor is open, so it is closed only after
    // Bind was tried.
    const testing::BusyPort held = testing::HoldFreePort();
    ASSERT_GE(held.port, 0);
    const int busy = held.fd;
    const int port = held.port;

    GenerationStatus status;
    PreviewServer server(status);
    try {
        server.Bind(port, 1);
        // Reached only if Bind did not throw. It does not end the test, so the descriptor is still
        // closed.
        ADD_FAILURE() << "bound a busy port";
    } catch (const VelkoError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot listen on 127.0.0.1: port " + std::to_string(port) + " is in use");
    }
    ::close(busy);
}

}  // namespace
}  // namespace velko::cli
