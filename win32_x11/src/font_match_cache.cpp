// Keeps the faces fontconfig chose between runs. Initialising fontconfig
// parses every file of its XML configuration, which costs more than all
// else a start-up does; the choice it then makes for one request changes
// only when that configuration, the fonts or the environment change. So
// each match is written down with what it rests on, and a later run takes
// it from the file while all of that is unchanged:
//   - fontconfig's version, the program name and the environment variables
//     fontconfig reads (its files, the home and XDG directories, the locale);
//   - every configuration file fontconfig loaded, the directories holding
//     them (a file added to conf.d changes its directory), and the places a
//     user's configuration lives whether or not they exist yet;
//   - every font directory, configured or found, and the face's own file;
//     each by modification time, size and inode, or as missing.
// Limits: a configuration that includes an optional file elsewhere than in
// those directories is not seen when that file appears later. The file is
// replaced whole (written beside it, then renamed), so a reader sees the
// old or the new contents, never half.
//
// The file: a header line, then "env", "path" and "match" lines, their
// fields parted by tabs. A line that does not read back makes the whole file
// count as stale. Everything runs under the text
// lock, as match_face does.
#include "font_match_cache.h"

#include <errno.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "utf8_encode.h"

namespace w32x {
namespace {

constexpr const char* kHeader = "hopmeter-font-match 1";

// What fontconfig reads from the environment.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "FC_LANG",
    "LC_ALL",
    "LC_CTYPE",
    "LANG",
};

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The lines that say under which version, program and environment the
// matches were made. Configurations may test the program's name.
std::vector<std::string> setting_lines() {
    std::vector<std::string> lines;
    lines.push_back("env version=" + std::to_string(FcGetVersion()));
    lines.push_back(std::string("env prgname=") + program_invocation_short_name);
    for (const char* name : kEnvironment) {
        const char* v = std::getenv(name);
        lines.push_back(std::string("env ") + name + (v ? std::string("=") + v : std::string()));
    }
    return lines;
}

// A path's state: "mtime size inode", or "-" when it does not exist.
std::string path_state(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "-";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%lld.%09ld %lld %llu",
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino));
    return buf;
}

void add_all(std::set<std::string>& out, FcStrList* list) {
    if (!list) return;
    while (FcChar8* s = FcStrListNext(list)) out.insert(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Everything the current configuration's matches rest on.
std::set<std::string> watched_paths() {
    std::set<std::string> paths;
    std::set<std::string> files;
    add_all(files, FcConfigGetConfigFiles(nullptr));
    for (const std::string& f : files) {
        paths.insert(f);
        paths.insert(parent_of(f));
    }
    add_all(paths, FcConfigGetConfigDirs(nullptr));
    add_all(paths, FcConfigGetFontDirs(nullptr));
    const std::string home = env_or_empty("HOME");
    std::string config_home = env_or_empty("XDG_CONFIG_HOME");
    if (config_home.empty() && !home.empty()) config_home = home + "/.config";
    if (!config_home.empty()) {
        paths.insert(config_home + "/fontconfig");
        paths.insert(config_home + "/fontconfig/conf.d");
        paths.insert(config_home + "/fontconfig/fonts.conf");
    }
    if (!home.empty()) {
        paths.insert(home + "/.fonts.conf");
        paths.insert(home + "/.fonts.conf.d");
    }
    const std::string file = env_or_empty("FONTCONFIG_FILE");
    if (!file.empty()) paths.insert(file);
    return paths;
}

// "match KEY\tFILE\tINDEX\tBOLD\tSLANTED\tFAMILY"
std::string match_line(const std::string& key, const FaceMatch& m) {
    return "match " + key + "\t" + m.file + "\t" + std::to_string(m.index) + "\t" +
           (m.bold ? "1" : "0") + "\t" + (m.slanted ? "1" : "0") + "\t" + m.family;
}

bool parse_match(const std::string& line, std::string& key, FaceMatch& m) {
    std::vector<std::string> f;
    size_t start = 6;  // after "match "
    for (;;) {
        const size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (f.size() != 6 || f[1].empty()) return false;
    key = f[0];
    m.file = f[1];
    m.index = std::atoi(f[2].c_str());
    m.bold = f[3] == "1";
    m.slanted = f[4] == "1";
    m.family = f[5];
    return true;
}

// The file's matches, if everything they rest on is unchanged.
bool read_valid(const std::string& path, std::vector<std::pair<std::string, FaceMatch>>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    const std::vector<std::string> settings = setting_lines();
    size_t settings_seen = 0;
    bool ok = true, header = false;
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while (ok && (n = getline(&buf, &cap, f)) > 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (line.back() == '\n') line.pop_back();
        if (!header) {
            ok = header = line == kHeader;
        } else if (line.rfind("env ", 0) == 0) {
            ok = settings_seen < settings.size() && line == settings[settings_seen++];
        } else if (line.rfind("path ", 0) == 0) {
            // "path STATE\tPATH"
            const size_t tab = line.find('\t');
            ok = tab != std::string::npos &&
                 path_state(line.substr(tab + 1)) == line.substr(5, tab - 5);
        } else if (line.rfind("match ", 0) == 0) {
            std::string key;
            FaceMatch m;
            ok = parse_match(line, key, m);
            if (ok) out.emplace_back(key, m);
        } else {
            ok = false;
        }
    }
    std::free(buf);
    std::fclose(f);
    ok = ok && header && settings_seen == settings.size();
    if (!ok) out.clear();
    return ok;
}

// Makes the directories above `path` that are missing.
void make_parents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

std::string match_key(const LOGFONTW& lf) {
    std::string name;
    for (size_t i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) {
        const uint32_t c = static_cast<uint32_t>(lf.lfFaceName[i]);
        // Tabs and line ends would cut the line apart.
        append_utf8(name, c < 0x20 ? 0x20 : (is_unicode_scalar(c) ? c : 0xFFFD));
    }
    return name + "|" + std::to_string(lf.lfPitchAndFamily) + " " +
           std::to_string(font_weight(lf)) + " " + std::to_string(lf.lfItalic ? 1 : 0);
}

std::string match_cache_path() {
    std::string dir = env_or_empty("XDG_CACHE_HOME");
    if (dir.empty() || dir[0] != '/') {
        const std::string home = env_or_empty("HOME");
        if (home.empty() || home[0] != '/') return "";
        dir = home + "/.cache";
    }
    return dir + "/hopmeter/font-match";
}

bool cached_match(const std::string& path, const std::string& key, FaceMatch& out) {
    if (path.empty()) return false;
    std::vector<std::pair<std::string, FaceMatch>> matches;
    if (!read_valid(path, matches)) return false;
    for (const auto& [k, m] : matches) {
        if (k == key) {
            out = m;
            return true;
        }
    }
    return false;
}

void record_match(const std::string& path, const std::string& key, const FaceMatch& match) {
    if (path.empty()) return;
    std::vector<std::pair<std::string, FaceMatch>> matches;
    read_valid(path, matches);
    for (const auto& [k, m] : matches) {
        if (k == key && m.file == match.file && m.index == match.index && m.bold == match.bold &&
            m.slanted == match.slanted && m.family == match.family)
            return;  // already there
    }
    // Made before the states are read: the cache may sit beside a
    // configuration file, in a directory whose stamp that would change.
    make_parents(path);
    std::set<std::string> paths = watched_paths();
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& line : setting_lines()) text += line + "\n";
    for (const auto& [k, m] : matches) {
        if (k != key) paths.insert(m.file);
    }
    paths.insert(match.file);
    for (const std::string& p : paths) text += "path " + path_state(p) + "\t" + p + "\n";
    for (const auto& [k, m] : matches) {
        if (k != key) text += match_line(k, m) + "\n";
    }
    text += match_line(key, match) + "\n";
    const std::string temp = path + "." + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0)
        std::remove(temp.c_str());
}

}  // namespace w32x
