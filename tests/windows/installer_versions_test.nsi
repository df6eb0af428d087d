; SPDX-License-Identifier: GPL-3.0-or-later
; The installer's comparison of versions (tools/windows/installer/versions.nsh), run under Wine:
;   makensis -DVERSIONS_NSH=.../versions.nsh -DOUTFILE=installer_versions.exe installer_versions_test.nsi
;   installer_versions.exe LOG
; writes a line per case to LOG and exits with the number of cases that failed.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "${OUTFILE}"

!include FileFunc.nsh
!include "${VERSIONS_NSH}"

Var failures
Var log

!macro Expect a b want
  !insertmacro TovixCompareVersions $0 "${a}" "${b}"
  ${If} $0 == ${want}
    FileWrite $log "ok: ${a} against ${b} is $0$\r$\n"
  ${Else}
    IntOp $failures $failures + 1
    FileWrite $log "FAILED: ${a} against ${b} is $0, not ${want}$\r$\n"
  ${EndIf}
!macroend

Section
  ${GetParameters} $0
  FileOpen $log $0 w
  StrCpy $failures 0
  !insertmacro Expect "1.03" "1.3" 0
  !insertmacro Expect "1.3" "1.03" 0
  !insertmacro Expect "01.003" "1.03" 0
  !insertmacro Expect "1.03" "1.03" 0
  !insertmacro Expect "1.3" "1.3.0" 0
  !insertmacro Expect "1.3.0.0" "1.3" 0
  !insertmacro Expect "1.04" "1.03" 1
  !insertmacro Expect "1.03" "1.04" -1
  !insertmacro Expect "1.10" "1.9" 1
  !insertmacro Expect "1.9" "1.10" -1
  !insertmacro Expect "1.08" "1.7" 1
  !insertmacro Expect "1.09" "1.10" -1
  !insertmacro Expect "2" "1.99" 1
  !insertmacro Expect "1.99" "2.0" -1
  !insertmacro Expect "1.3.1" "1.3" 1
  !insertmacro Expect "1.3" "1.3.1" -1
  !insertmacro Expect "0.1" "1.03" -1
  !insertmacro Expect "10.0" "9.99" 1
  !insertmacro Expect "1.2.3.4" "1.2.3.5" -1
  ; The caller's registers stay as they were.
  StrCpy $R0 "R0"
  StrCpy $R1 "R1"
  !insertmacro TovixCompareVersions $0 "1.2" "1.3"
  ${If} "$R0 $R1" == "R0 R1"
    FileWrite $log "ok: $$R0 and $$R1 kept$\r$\n"
  ${Else}
    IntOp $failures $failures + 1
    FileWrite $log "FAILED: $$R0 and $$R1 are $R0 and $R1$\r$\n"
  ${EndIf}
  FileWrite $log "$failures failed$\r$\n"
  FileClose $log
  SetErrorLevel $failures
SectionEnd
