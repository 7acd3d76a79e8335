@echo off
rem What only a real Windows machine can show, for hopmeter.exe built by
rem .ci/check-mingw (build-mingw\app\hopmeter.exe) and copied here with this
rem script. Run it from a console window (cmd.exe), not redirected:
rem   1. the console's code page: after hopmeter starts, chcp must say 65001
rem      and the bar chart lines must show block characters, not "?";
rem   2. the context-switch counter from PDH (no /proc/stat on Windows):
rem      "total" must grow and the rates must be in the thousands per second
rem      on an idle desktop (compare Performance Monitor, System \ Context
rem      Switches/sec);
rem   3. the log's CPU columns from GetSystemTimes: user, kernel less idle,
rem      idle in hundredths of a second, iowait 0; they must grow between
rem      samples;
rem   4. the window's fonts (Consolas, Tahoma): look at check-shot.png;
rem   5. the test programs of .ci/check-wine that Wine cannot fully show, if
rem      copied beside this script from build-wine\cross\tests: the Xlib
rem      layer's pixel rules on real GDI (xlib_win32_draw_test.exe,
rem      xlib_win32_image_test.exe), the text widths of the real Consolas
rem      (xlib_win32_font_test.exe, whose design-face case Wine skips), and
rem      the worker's self-pipe probed on a real _pipe
rem      (common_self_pipe_test.exe); each must end in "PASSED" with nothing
rem      skipped;
rem   6. by hand: point into the graph (a crosshair and a readout appear),
rem      then move the pointer off the window: both must go (Wine does not
rem      always report the leave, so its test is skipped there).
rem Then press Ctrl+Break in a second run to see the orderly stop.
setlocal
set here=%~dp0
set exe=%here%hopmeter.exe
if not exist "%exe%" (
    echo check-on-windows: put hopmeter.exe beside this script
    exit /b 1
)
echo --- version
"%exe%" --version
echo --- three seconds of samples, a log and a screenshot
del /q check-log.csv check-shot.png 2>nul
"%exe%" --logging check-log.csv --interval 0.5 --screenshot check-shot.png
echo exit status %errorlevel% (0 expected)
echo --- console code page now
chcp
for %%t in (xlib_win32_draw_test xlib_win32_image_test xlib_win32_font_test common_self_pipe_test) do (
    if exist "%here%%%t.exe" (
        echo --- %%t
        "%here%%%t.exe"
    )
)
echo --- the log
type check-log.csv
echo --- now run "%exe%" --logging check-log.csv and press Ctrl+Break:
echo     the log must end in one "shutdown" record and the status must be 0
endlocal
