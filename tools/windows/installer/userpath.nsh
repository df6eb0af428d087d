; SPDX-License-Identifier: GPL-3.0-or-later
; Tovix's folder on the user's PATH, the value "Path" of HKEY_CURRENT_USER\Environment: added once,
; at the end, and taken out again, everything else in the value kept as it was, its type too.
; Included by the installer (tovix.nsi.in) and by its test (tests/windows/installer_path_test.nsi).
;
; NSIS holds a text in at most NSIS_MAX_STRLEN characters, its terminating NUL among them: a value
; that could not be held whole, or would not fit with the folder added, is never changed.
;
;   !insertmacro TovixPathFunctions ""      ; and "un." for the uninstaller
;   Push VALUE / Push FOLDER / Call TovixPathAddition     ; leaves what to append ("" when there)
;   Push VALUE / Push ADDED / Call TovixPathRemoval       ; leaves VALUE without it; error flag
;                                                         ; (and VALUE) when it is not there
;   Call TovixReadPath   ; $pathType, $pathValue; error flag when it cannot be changed safely
;   !insertmacro TovixWritePath VALUE                     ; in $pathType's type
;   !insertmacro TovixPathChanged                         ; tells the running programs
!include LogicLib.nsh
!include WinMessages.nsh

!define TOVIX_ENVIRONMENT "Environment"
!define TOVIX_PATH_VALUE "Path"

Var pathType   ; 0 when the user has no Path, else its registry type: 1 REG_SZ, 2 REG_EXPAND_SZ
Var pathValue  ; its text, when it can be held whole

!macro TovixPathFunctions un
; Stack: HAYSTACK, then NEEDLE on top. Leaves the offset of NEEDLE's first occurrence in HAYSTACK,
; letter case aside (as Windows compares paths), or -1.
Function ${un}TovixFind
  Exch $R1
  Exch
  Exch $R0
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrLen $R2 $R1
  StrLen $R5 $R0
  IntOp $R5 $R5 - $R2
  StrCpy $R3 0
  ${Do}
    ${If} $R3 > $R5
      StrCpy $R3 -1
      ${Break}
    ${EndIf}
    StrCpy $R4 $R0 $R2 $R3
    ${If} $R4 == $R1
      ${Break}
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
  StrCpy $R0 $R3
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Exch $R0
  Exch
  Pop $R1
FunctionEnd

; Stack: VALUE (a PATH), then FOLDER on top. Leaves what to append to VALUE so that it holds
; FOLDER: "" when it holds it already (also spelt with a final "\"), FOLDER when VALUE is empty or
; ends in ";", else ";FOLDER".
Function ${un}TovixPathAddition
  Exch $R1
  Exch
  Exch $R0
  Push $R2
  Push ";$R0;"
  Push ";$R1;"
  Call ${un}TovixFind
  Pop $R2
  ${If} $R2 = -1
    Push ";$R0;"
    Push ";$R1\;"
    Call ${un}TovixFind
    Pop $R2
  ${EndIf}
  ${If} $R2 <> -1
    StrCpy $R0 ""
  ${ElseIf} $R0 == ""
    StrCpy $R0 $R1
  ${Else}
    StrCpy $R2 $R0 "" -1
    ${If} $R2 == ";"
      StrCpy $R0 $R1
    ${Else}
      StrCpy $R0 ";$R1"
    ${EndIf}
  ${EndIf}
  Pop $R2
  Exch $R0
  Exch
  Pop $R1
FunctionEnd

; Stack: VALUE, then ADDED on top (what TovixPathAddition gave). Leaves VALUE as it was before
; ADDED was appended: where it still ends in ADDED, that is cut off; where the folder stands
; elsewhere (the player added folders after it), that entry goes with one ";". Where the folder is
; not there, VALUE stays and the error flag is set.
Function ${un}TovixPathRemoval
  Exch $R1
  Exch
  Exch $R0
  Push $R2
  Push $R3
  Push $R4
  ClearErrors
  StrLen $R2 $R1
  StrLen $R3 $R0
  IntOp $R3 $R3 - $R2
  StrCpy $R4 $R0 "" $R3
  ; The end of VALUE is ADDED, and a whole entry: ADDED starts with ";", or stands alone or after one.
  ${If} $R3 >= 0
  ${AndIf} $R4 == $R1
    StrCpy $R4 $R1 1
    ${If} $R3 > 0
    ${AndIf} $R4 != ";"
      IntOp $R4 $R3 - 1
      StrCpy $R4 $R0 1 $R4
    ${EndIf}
    ${If} $R3 = 0
    ${OrIf} $R4 == ";"
      StrCpy $R0 $R0 $R3
      Goto done
    ${EndIf}
  ${EndIf}
  ; Elsewhere: ";FOLDER" goes out of ";VALUE;", and the two ";" around what is left.
  StrCpy $R4 $R1 1
  ${If} $R4 == ";"
    StrCpy $R1 $R1 "" 1
  ${EndIf}
  Push ";$R0;"
  Push ";$R1;"
  Call ${un}TovixFind
  Pop $R3
  ${If} $R3 = -1
    SetErrors
    Goto done
  ${EndIf}
  StrCpy $R4 ";$R0;" $R3
  StrLen $R2 $R1
  IntOp $R2 $R2 + $R3
  IntOp $R2 $R2 + 1
  StrCpy $R0 ";$R0;" "" $R2
  StrCpy $R0 "$R4$R0" "" 1
  StrCpy $R0 $R0 -1
  done:
  Pop $R4
  Pop $R3
  Pop $R2
  Exch $R0
  Exch
  Pop $R1
FunctionEnd

; Reads the user's Path into $pathType and $pathValue. Sets the error flag, and leaves $pathValue
; empty, where the value cannot be changed safely: not a text, not readable, holding a NUL before
; its end, or too long for NSIS to hold whole.
Function ${un}TovixReadPath
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $pathType 0
  StrCpy $pathValue ""
  ClearErrors
  ; HKEY_CURRENT_USER as the system defines it (0x80000001, sign-extended); KEY_READ.
  System::Call 'advapi32::RegOpenKeyExW(p -2147483647, w "${TOVIX_ENVIRONMENT}", i 0, i 0x20019, *p .r0) i .r1'
  ${If} $1 = 0
    System::Call 'advapi32::RegQueryValueExW(p r0, w "${TOVIX_PATH_VALUE}", p 0, *i .r2, p 0, *i .r3) i .r1'
    System::Call 'advapi32::RegCloseKey(p r0)'
    ${If} $1 = 0
      StrCpy $pathType $2
      IntOp $3 $3 / 2
      ${If} $2 <> 1
      ${AndIf} $2 <> 2
        SetErrors
      ${ElseIf} $3 >= ${NSIS_MAX_STRLEN}
        SetErrors
      ${Else}
        ReadRegStr $pathValue HKCU "${TOVIX_ENVIRONMENT}" "${TOVIX_PATH_VALUE}"
        ; All of it, with or without the terminating NUL that the size counts.
        StrLen $1 $pathValue
        IntOp $2 $1 + 1
        ${If} $1 <> $3
        ${AndIf} $2 <> $3
          SetErrors
        ${EndIf}
      ${EndIf}
    ${ElseIf} $1 <> 2 ; ERROR_FILE_NOT_FOUND: there is no Path
      SetErrors
    ${EndIf}
  ${EndIf}
  ; Testing the flag clears it: it is set again for the caller.
  ${If} ${Errors}
    StrCpy $pathValue ""
    SetErrors
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

; Writes VALUE as the user's Path in its type (REG_EXPAND_SZ when there was none); the error flag
; tells of a failure.
!macro TovixWritePath value
  ${If} $pathType = 1
    WriteRegStr HKCU "${TOVIX_ENVIRONMENT}" "${TOVIX_PATH_VALUE}" "${value}"
  ${Else}
    WriteRegExpandStr HKCU "${TOVIX_ENVIRONMENT}" "${TOVIX_PATH_VALUE}" "${value}"
  ${EndIf}
!macroend

; Tells the programs that are running, Explorer among them, that the user's environment changed,
; so that the command windows started from now on see the new PATH.
!macro TovixPathChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${TOVIX_ENVIRONMENT}" /TIMEOUT=5000
!macroend
