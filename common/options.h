// The common command-line options of every tool of the family.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/themes.h"

// --- Parsed options ---

struct QzOptions {
    const QzTheme* theme = nullptr;  // points into kQzThemes; null = none
    std::int32_t width = 0;          // 0 = not given
    std::int32_t height = 0;
    bool fullscreen = false;
    std::string screenshot = {};
    std::int32_t verbosity = 0;  // 1 --verbose, -1 --quiet
    std::string logging = {};
    double interval = 5.0;         // seconds, at least kQzIntervalMin
    std::string render_mode = {};  // as given; empty = not given
    bool prerender = false;
    std::int32_t top = 0;                // --top: processes named per sample; 0 = off
    std::string metrics_file = {};       // --metrics-file; empty = none
    std::vector<std::string> rest = {};  // passed through to the application
};

// --- Parsing ---

// The shortest --interval accepted.
inline constexpr double kQzIntervalMin = 0.001;

// Results of qz_options_parse.
inline constexpr int kQzOptionsGoOn = 0;
inline constexpr int kQzOptionsAnswered = 1;  // help, version or listing printed
inline constexpr int kQzOptionsUsageError = 2;

// argv[0] is skipped. app_usage may be null. An empty log_columns list
// means the application cannot log (--logging/--interval refused).
int qz_options_parse(int argc, const char* const* argv, const char* app_name,
                     const char* app_version, const char* app_usage,
                     const std::vector<std::string>& app_options,
                     const std::vector<std::string>& log_columns, QzOptions& opts);

std::string qz_options_usage(const char* app_name, const char* app_usage,
                             const std::vector<std::string>& log_columns);
