// Writes the pixels of every case in gdi_cases.h as text, one block per
// case: "case NAME INDEX WIDTH HEIGHT", then HEIGHT rows of WIDTH hex pixels.
// Built with mingw-w64 and run under Wine by regenerate_gdi_data.sh, so that
// the committed data shows what Windows' GDI draws.
#include <cstdio>

#include "gdi_cases.h"

int main(int argc, char** argv) {
    FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out) return 1;
    for (const gdi_cases::CaseGroup& g : gdi_cases::kGroups) {
        for (int i = 0; i < g.count; ++i) {
            gdi_cases::Canvas c(g.width, g.height);
            g.draw(c.dc, i);
            GdiFlush();
            std::fprintf(out, "case %s %d %d %d\n", g.name, i, g.width, g.height);
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x)
                    std::fprintf(out, "%06lx%c",
                                 (unsigned long)(c.pixels[y * g.width + x] & 0xffffff),
                                 x + 1 < g.width ? ' ' : '\n');
            }
        }
    }
    if (out != stdout) std::fclose(out);
    return 0;
}
