// hopmeter --metrics-file read by the real node_exporter: hopmeter writes
// the file into a directory, node_exporter's textfile collector serves it
// on a free loopback port, and its /metrics over HTTP carries hopmeter's
// counter, rate and culprits with the values of hopmeter's last console
// lines. The culprit is a sleeping child whose name holds a quote, a
// backslash, a line end and a byte that is not UTF-8.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "switch_children.h"

namespace {

// A loopback port that nothing listens on now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(a.sin_port);
}

// node_exporter with only the textfile collector, on 127.0.0.1:port.
class NodeExporter {
  public:
    NodeExporter(const std::string& dir, int port) : port_(port) {
        const std::string text_dir = "--collector.textfile.directory=" + dir;
        const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port);
        log_ = dir + "/../node_exporter.log";
        pid_ = fork();
        if (pid_ == 0) {
            std::freopen(log_.c_str(), "w", stderr);
            execlp("prometheus-node-exporter", "prometheus-node-exporter",
                   "--collector.disable-defaults", "--collector.textfile", text_dir.c_str(),
                   listen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~NodeExporter() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    NodeExporter(const NodeExporter&) = delete;
    NodeExporter& operator=(const NodeExporter&) = delete;

    // GET /metrics once it listens; empty when it ended first.
    std::string fetch_metrics() {
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "";
            }
            const std::string reply = get("/metrics");
            if (!reply.empty()) return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string log() const { return e2e::read_file(log_); }

  private:
    std::string get(const std::string& target) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return "";
        }
        const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
            close(fd);
            return "";
        }
        std::string reply;
        char buf[8192];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) reply.append(buf, n);
        close(fd);
        return reply;
    }
    int port_;
    pid_t pid_ = -1;
    std::string log_;
};

// The value of the sample line that begins with series + " ", or -1.
double value_of(const std::string& text, const std::string& series) {
    const std::size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + series.size() + 2));
}

TEST(HopmeterMetrics, NodeExporterServesTheFileWithTheConsolesValues) {
    const std::string odd_name("hop\"q\\b\n\xff", 9);
    testsupport::SwitchChild sleeper(testsupport::SwitchChild::Sleeper, odd_name);
    ASSERT_GT(sleeper.pid(), 0);
    const std::string root = e2e::make_temp_dir();
    const std::string dir = root + "/textfiles";
    const std::string file = dir + "/hopmeter.prom";
    {
        e2e::Session s;
        ASSERT_TRUE(s.start({"--top", "20", "--metrics-file", file}));
        ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
        std::size_t at = s.wait_line("top:");
        at = s.wait_line("top:", at + 1);
        ASSERT_NE(at, std::string::npos) << s.err_text();
        s.xvfb().kill_now();  // the file stays as the last sample left it
        EXPECT_EQ(s.wait_exit(), 0);
        const std::vector<e2e::Line> lines = s.lines();
        std::size_t last_top = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.rfind("top:", 0) == 0) last_top = i;
        ASSERT_GE(last_top, 2u);

        const int port = free_port();
        ASSERT_GT(port, 0);
        NodeExporter exporter(dir, port);
        const std::string reply = exporter.fetch_metrics();
        ASSERT_NE(reply, "") << exporter.log();
        EXPECT_EQ(reply.rfind("HTTP/1.0 200", 0), 0u) << reply.substr(0, 200);
        EXPECT_EQ(value_of(reply, "node_textfile_scrape_error"), 0) << exporter.log();

        // The counter and the rate of the last sample, as its console line
        // shows them (the rate rounded there).
        unsigned long long total = 0;
        double rate = 0;
        const std::string& figures = lines[last_top - 2].text;
        ASSERT_EQ(
            std::sscanf(figures.c_str(), "ctx switches: %lf/s avg: %*f/s max: %*f/s total: %llu",
                        &rate, &total),
            2)
            << figures;
        EXPECT_EQ(value_of(reply, "hopmeter_context_switches_total"), static_cast<double>(total));
        EXPECT_NEAR(value_of(reply, "hopmeter_context_switch_rate"), rate, 0.5);
        EXPECT_NE(reply.find("# TYPE hopmeter_context_switches_total counter"), std::string::npos);
        EXPECT_NE(reply.find("# TYPE hopmeter_context_switch_rate gauge"), std::string::npos);

        // The sleeper, under its odd name as node_exporter escapes it again
        // (labels in name order), at the console's rates.
        const std::string& top = lines[last_top].text;
        const std::string pid = std::to_string(sleeper.pid());
        const std::size_t at_pid = top.find("(" + pid + ") ");
        ASSERT_NE(at_pid, std::string::npos) << top;
        double v = 0, i = 0;
        ASSERT_EQ(std::sscanf(top.c_str() + at_pid + pid.size() + 3, "%*f/s v %lf i %lf", &v, &i),
                  2);
        const std::string labels = "{comm=\"hop\\\"q\\\\b\\n\\\\xff\",kind=\"";
        const std::string tail = "\",pid=\"" + pid + "\"}";
        const double got_v =
            value_of(reply, "hopmeter_process_context_switch_rate" + labels + "voluntary" + tail);
        const double got_i =
            value_of(reply, "hopmeter_process_context_switch_rate" + labels + "involuntary" + tail);
        std::printf("console v %.0f i %.0f; node_exporter v %.3f i %.3f\n", v, i, got_v, got_i);
        // It gives up the processor: its voluntary switches dominate, however
        // many a second a loaded machine lets it make (725 were seen).
        EXPECT_GT(got_v, got_i);
        EXPECT_NEAR(got_v, v, 0.5);
        EXPECT_NEAR(got_i, i, 0.5);
    }
    std::string cleanup = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
