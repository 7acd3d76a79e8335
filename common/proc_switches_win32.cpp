// QzProcSwitches on Windows: not carried out yet. Windows keeps one switch
// count per thread (the process list of NtQuerySystemInformation), without
// the voluntary/involuntary split that the reader reports, so every reading
// fails and --top shows no culprits there.
// FIXME: per-thread totals from the system's process list.
#include "common/proc_switches.h"

bool QzProcSwitches::sample(double, int, QzProcTop& out) {
    out = QzProcTop{};
    return false;
}
