; SPDX-License-Identifier: GPL-3.0-or-later
; The installer's edits of the user's PATH (tools/windows/installer/userpath.nsh), run under Wine:
;   makensis -DUSERPATH_NSH=.../userpath.nsh -DOUTFILE=installer_path.exe installer_path_test.nsi
;   installer_path.exe LOG
; writes a line per case to LOG and exits with the number of cases that failed. The registry is
; left alone: the installer's proof (tools/windows/build.sh) reads and writes the real value.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "${OUTFILE}"

!include FileFunc.nsh
!include "${USERPATH_NSH}"
!insertmacro TovixPathFunctions ""

!define F "C:\Users\Jörg\AppData\Local\Programs\Tovix"

Var failures
Var log

!macro Report what got want
  ${If} "${got}" S== "${want}"
    FileWrite $log "ok: ${what} is $\"${got}$\"$\r$\n"
  ${Else}
    IntOp $failures $failures + 1
    FileWrite $log "FAILED: ${what} is $\"${got}$\", not $\"${want}$\"$\r$\n"
  ${EndIf}
!macroend

!macro ExpectAddition value want
  Push "${value}"
  Push "${F}"
  Call TovixPathAddition
  Pop $0
  !insertmacro Report "what to append to $\"${value}$\"" $0 "${want}"
!macroend

; ERROR is 1 where the folder is not found, which leaves the value as it is.
!macro ExpectRemoval value added want error
  ClearErrors
  Push "${value}"
  Push "${added}"
  Call TovixPathRemoval
  Pop $0
  StrCpy $1 0
  ${If} ${Errors}
    StrCpy $1 1
  ${EndIf}
  !insertmacro Report "$\"${value}$\" without $\"${added}$\"" "$0 (error $1)" "${want} (error ${error})"
!macroend

Section
  ${GetParameters} $0
  FileOpen $log $0 w
  StrCpy $failures 0

  !insertmacro ExpectAddition "" "${F}"
  !insertmacro ExpectAddition "C:\Tools" ";${F}"
  !insertmacro ExpectAddition "C:\Tools;%USERPROFILE%\bin;" "${F}"
  !insertmacro ExpectAddition "C:\Tools;${F}" ""
  !insertmacro ExpectAddition "${F};C:\Tools" ""
  !insertmacro ExpectAddition "C:\Tools;${F}\;D:\bin" ""
  !insertmacro ExpectAddition "C:\USERS\JöRG\APPDATA\LOCAL\PROGRAMS\TOVIX" ""
  ; A folder whose name starts or ends as Tovix's is another folder.
  !insertmacro ExpectAddition "${F}2;${F}\bin;X${F}" ";${F}"

  ; As the installer left it: what it appended is cut off.
  !insertmacro ExpectRemoval "${F}" "${F}" "" 0
  !insertmacro ExpectRemoval "C:\Tools;${F}" ";${F}" "C:\Tools" 0
  !insertmacro ExpectRemoval "C:\Tools;;${F}" ";${F}" "C:\Tools;" 0
  !insertmacro ExpectRemoval "C:\Tools;${F}" "${F}" "C:\Tools;" 0
  ; The player added folders after it, or wrote it otherwise: that one entry goes.
  !insertmacro ExpectRemoval "C:\Tools;${F};D:\bin" ";${F}" "C:\Tools;D:\bin" 0
  !insertmacro ExpectRemoval "${F};D:\bin;" "${F}" "D:\bin;" 0
  !insertmacro ExpectRemoval "C:\Tools;;${F};;D:\bin" ";${F}" "C:\Tools;;;D:\bin" 0
  !insertmacro ExpectRemoval "C:\Tools;c:\users\jörg\appdata\local\programs\tovix" ";${F}" "C:\Tools" 0
  ; Gone already, or only a folder of a name like it: nothing changes.
  !insertmacro ExpectRemoval "C:\Tools" ";${F}" "C:\Tools" 1
  !insertmacro ExpectRemoval "" ";${F}" "" 1
  !insertmacro ExpectRemoval "C:\Tools;X${F}" "${F}" "C:\Tools;X${F}" 1
  !insertmacro ExpectRemoval "C:\Tools;${F}2;${F}\bin" ";${F}" "C:\Tools;${F}2;${F}\bin" 1

  FileWrite $log "$failures failed$\r$\n"
  FileClose $log
  SetErrorLevel $failures
SectionEnd
