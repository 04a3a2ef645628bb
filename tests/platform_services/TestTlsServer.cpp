/*
 * Runs an HTTPS server inside the test process, on its own thread and on a port the system picks.
 * The first use of the certificates runs the openssl tool to fill a temp folder, which later
 * servers and CA lookups share. Recording handlers write into one record under a mutex, and tests
 * get a copy of it. Binding comes before the listening thread starts, and stopping comes before
 * the join.
 */
#include "TestTlsServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "TempDir.h"

extern char** environ;

namespace kf::test {
namespace {

// Starts openssl directly, without a shell, and waits for it. The child runs inside the folder, so
// the bare file names in the arguments land there, and its output is discarded. Anything but a
// normal exit with status 0 throws.
void RunOpenssl(const std::filesystem::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    std::vector<char*> argv;
    // The pointers are collected only after the program name has been inserted, because the
    // insertion may move the strings. The vector must then stay unchanged until the spawn.
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int error = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: if the spawn failed there is no child to wait for, and the status is read
    // only after a successful wait. args[1] is the subcommand, as index 0 holds the program name.
    if (error != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("openssl " + args[1] + " failed");
    }
}

// Made once per test process and removed at its end.
const TempDir& Certificates() {
    // Both statics are set up once, even with several threads calling, and the folder comes first
    // because the second one fills it. If a step throws, the folder stays and the next call runs
    // all the steps again.
    static const TempDir folder;
    static const bool made = [](const std::filesystem::path& dir) {
        RunOpenssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                         "/CN=Kanafall Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"});
        RunOpenssl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
        std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                             "basicConstraints=CA:FALSE\n"
                                             "keyUsage=critical,digitalSignature\n"
                                             "extendedKeyUsage=serverAuth\n";
        RunOpenssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-set_serial", "2", "-days", "2", "-extfile", "server.ext", "-out", "server.pem"});
        return true;
    }(folder.Path());
    (void)made;
    return folder;
}

}  // namespace

std::string TestTlsServer::CaFile() {
    return (Certificates() / "ca.pem").string();
}

TestTlsServer::TestTlsServer()
    : server((Certificates() / "server.pem").c_str(), (Certificates() / "server.key").c_str()) {
    if (!server.is_valid()) throw std::runtime_error("test TLS server could not load its certificate");
    const auto record = [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        received.method = req.method;
        received.path = req.path;
        received.headers = req.headers;
        received.params = req.params;
        received.body = req.body;
        ++received.count;
        res.set_content("ok", "text/plain");
    };
    server.Get("/echo", record);
    server.Post("/echo", record);
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello there", "text/plain");
    });
    server.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const std::size_t total = std::stoul(req.matches[1]);
        // The provider runs after the route handler has returned, so it holds the total by value.
        // Each call sends at most 1000 bytes from the given offset: a total of 2500 goes out as
        // 1000, 1000 and 500, and the call at offset 2500 ends the body.
        res.set_chunked_content_provider("text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
                sink.done();
                return true;
            }
            const std::string piece(std::min<std::size_t>(1000, total - offset), 'y');
            return sink.write(piece.data(), piece.size());
        });
    });
    // Binding on this thread means the port is known, and a failure can throw, before any other
    // thread exists.
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test TLS server could not bind");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it before the server can be stopped.
    for (int wait = 0; wait < 5000 && !server.is_running(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestTlsServer::~TestTlsServer() {
    // The join returns only once the listen loop has ended, so the stop must come first.
    server.stop();
    thread.join();
}

std::string TestTlsServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port) + path;
}

ReceivedRequest TestTlsServer::Received() const {
    // The copy is made under the lock, so a request arriving meanwhile cannot leave it half old
    // and half new.
    std::lock_guard lock(mutex);
    return received;
}

}  // namespace kf::test
