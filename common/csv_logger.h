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
    // and opens it for appending. Refuses anything but a regular file and
    // an existing file that cannot be read. err is written only on failure.
    bool open(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& err);
    // One record with the current UTC time; missing values are written
    // empty, surplus ones dropped. The record reaches the file whole or not
    // at all; false when it did not. new_error receives the reason only for
    // the first failure after a record that was written, so that a full
    // disk is reported once, not once per record.
    bool log(const std::vector<std::string>& values, const std::string& event,
             std::string* new_error = nullptr);
    // "timestamp,app,event" and the columns, without line end.
    std::string header() const;
    // Writes the "shutdown" record and closes; nothing when not open.
    // new_error as for log.
    void close(std::string* new_error = nullptr);

    std::FILE* fp = nullptr;  // null while no log is open
    std::string app;
    std::vector<std::string> columns;
    bool closed = true;

  private:
    bool write_record(const std::string& line, std::string* new_error);

    std::string path_;
    bool mid_line_ = false;  // the file ends in a cut line: the next record starts a new one
    bool failing_ = false;   // the last record was not written
};

// --- Directories ---

// Creates each missing directory above the last "/" of path, left to right;
// "." components and directories that exist already are skipped. On a
// failure the directories made by this call are removed again and the
// error number is returned; 0 on success.
int qz_create_parent_dirs(const std::string& path);
