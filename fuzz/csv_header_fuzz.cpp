// Opening the log over an existing file of any content: a file the logger
// refuses is left exactly as it was, byte for byte; a file it takes keeps
// its bytes and gains whole records after them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <vector>
#include "scratch_file.h"

#include "common/csv_logger.h"

namespace {

const std::vector<std::string> kColumns = {"cpu_user_jiffies", "cpu_system_jiffies"};

const std::string& log_path() {
    static const std::string path = fuzz::make_scratch_file("csv");
    return path;
}

std::string content_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(log_path(), std::ios::binary | std::ios::trunc);
        out << before;
    }
    QzCsvLogger log;
    std::string err;
    const bool opened = log.open(log_path(), "hopmeter", kColumns, err);
    if (!opened) {
        if (err.empty()) std::abort();  // a refusal says why
        if (content_of(log_path()) != before) std::abort();
        return 0;
    }
    log.log({"1", "2"}, "sample");
    log.close();
    const std::string after = content_of(log_path());
    if (after.compare(0, before.size(), before) != 0) std::abort();
    // What was added is whole lines.
    if (after.size() <= before.size() || after.back() != '\n') std::abort();
    return 0;
}
