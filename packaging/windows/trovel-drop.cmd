@echo off
rem Drop text files in code page 866 onto this file in Explorer: each one
rem is converted to code page 1251 into a file beside it, of the same name
rem with .WIN in place of its extension (X.WIN itself gives X.WIN.WIN), and
rem its screen is shown; a key closes the window at the end. An explicit
rem output name keeps a folder with a dot in its name from taking the
rem output's name.
rem
rem Explorer quotes a dropped name that holds a space, but not one that
rem holds & alone, which %* would take for the end of a command. So the
rem names of a drop are read from the command line that started this
rem window, after the quoted name of this file, and that window ends with
rem exit before cmd could run the rest of the line as a command. Started
rem from a prompt, or where that line is not to be had, it takes its own
rem words, as any batch file does.
setlocal EnableDelayedExpansion
set "started=!cmdcmdline!"
if not defined started goto words
set "dropped=!started:*%~nx0" =!"
if "!dropped!"=="!started!" goto words
set "dropped=!dropped:~0,-1!"
for %%f in (!dropped!) do (
  echo.
  echo "%%~f"
  if /i "%%~xf"==".WIN" ("%~dp0trovel.exe" "%%~f" "%%~f.WIN") else ("%~dp0trovel.exe" "%%~f" "%%~dpnf.WIN")
)
echo.
pause
exit

:words
for %%f in (%*) do (
  echo.
  echo "%%~f"
  if /i "%%~xf"==".WIN" ("%~dp0trovel.exe" "%%~f" "%%~f.WIN") else ("%~dp0trovel.exe" "%%~f" "%%~dpnf.WIN")
)
echo.
pause
exit /b
