// The CSV log writer: one header line, then one record per event.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// --- Log file ---

// Not thread-safe: callers that log from several threads serialise the calls.
class QzCsvLogger {
  public:
    QzCsvLogger() = default;
    ~QzCsvLogger();
    QzCsvLogger(const QzCsvLogger&) = delete;
    QzCsvLogger& operator=(const QzCsvLogger&) = delete;

    // Creates missing parent directories, checks an existing file's header
    // and opens it for appending. err is written only on failure.
    bool open(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& err);
    // One record with the current UTC time; missing values are written
    // empty, surplus ones dropped. Flushed before returning.
    void log(const std::vector<std::string>& values, const std::string& event);
    // "timestamp,app,event" and the columns, without line end.
    std::string header() const;
    // Writes the "shutdown" record and closes; nothing when not open.
    void close();

    std::FILE* fp = nullptr;  // null while no log is open
    std::string app;
    std::vector<std::string> columns;
    bool closed = true;
};

// --- Directories ---

// Creates each missing directory above the last "/" of path, left to right;
// "." components and failures (including existing directories) are skipped.
void qz_create_parent_dirs(const std::string& path);
