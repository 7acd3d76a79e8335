// The process-wide state that the application's unit defines and the
// common worker declares (common/worker.h), defined once for the stand-in
// applications worker_probe and worker_display_probe, with the
// application's own name and log columns.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/csv_logger.h"
#include "common/options.h"
#include "common/worker.h"

QzOptions g_opts;
QzCsvLogger g_logger;
std::mutex g_log_mu;
std::atomic<int> g_qz_stop{0};
int g_qz_wait[2] = {-1, -1};
const char* const g_qz_app_name = "hopmeter";
const std::vector<std::string> g_qz_log_columns = {"cpu_user_jiffies", "cpu_system_jiffies",
                                                   "cpu_idle_jiffies", "cpu_iowait_jiffies"};
