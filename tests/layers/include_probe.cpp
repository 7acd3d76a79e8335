// Compiled by the include tests with the include path of one target: it
// includes the one header the case names, and nothing else.
#include HOP_PROBE_HEADER

int main() {
    return 0;
}
