// A metrics file for node_exporter's textfile collector: Prometheus text
// exposition, replaced whole at every write so that a scrape never reads
// half of one.
#pragma once

#include <string>
#include <string_view>

// --- Exposition text ---

// Appends "# HELP name help" and "# TYPE name type" lines.
void qz_metrics_family(std::string& out, const char* name, const char* type, const char* help);
// Appends a label value as the text format wants it inside double quotes:
// backslash, double quote and line feed escaped; a byte that is not part of
// well-formed UTF-8 becomes the four characters \xHH (escaped backslash),
// because label values must be UTF-8.
void qz_metrics_label_value(std::string& out, std::string_view value);

// --- File ---

class QzMetricsFile {
  public:
    // Creates missing parent directories and checks that a file can be
    // written beside path and renamed onto it. err is written only on
    // failure.
    bool open(const std::string& path, std::string& err);
    // Writes text to the temporary file beside path and renames it over
    // path. err is written only on failure.
    bool write(const std::string& text, std::string& err);

    std::string path;
    std::string temp;  // ".NAME.PID.tmp" beside it: hidden, and not "*.prom"
};

// --- Per system ---

// Renames from onto to, replacing an existing file in one step; errno on
// failure.
bool qz_replace_file(const char* from, const char* to);
