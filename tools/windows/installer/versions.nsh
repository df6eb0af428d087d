; SPDX-License-Identifier: GPL-3.0-or-later
; Versions compared as numbers, part by part: "1.03" is "1.3", "1.10" is newer than "1.9", and a
; missing part counts as 0 ("1.3" is "1.3.0"). Included by the installer (tovix.nsi.in) and by its
; test (tests/windows/installer_versions_test.nsi).
;
;   !insertmacro TovixCompareVersions $0 "1.03" "1.3"   ; $0: 1 newer, -1 older, 0 the same
!include LogicLib.nsh

; TovixVersionPart REST NUMBER: NUMBER becomes the value of the digits before the first "." of
; REST, and REST what follows that ".". Summed digit by digit, so that leading zeros change nothing
; (NSIS would read "010" as octal).
!macro TovixVersionPart rest number
  StrCpy ${number} 0
  ${Do}
    StrCpy $R9 ${rest} 1
    StrCpy ${rest} ${rest} "" 1
    ${If} $R9 == "."
    ${OrIf} $R9 == ""
      ${Break}
    ${EndIf}
    IntOp ${number} ${number} * 10
    IntOp ${number} ${number} + $R9
  ${Loop}
!macroend

; Stack: A, then B on top. Leaves 1 on the stack when A is newer than B, -1 when older, 0 when they
; are the same version.
Function TovixCompareVersions
  Exch $R1
  Exch
  Exch $R0
  Push $R2
  Push $R3
  Push $R4
  Push $R9
  StrCpy $R4 0
  ${DoWhile} $R4 == 0
    ${If} $R0 == ""
    ${AndIf} $R1 == ""
      ${Break}
    ${EndIf}
    !insertmacro TovixVersionPart $R0 $R2
    !insertmacro TovixVersionPart $R1 $R3
    ${If} $R2 > $R3
      StrCpy $R4 1
    ${ElseIf} $R2 < $R3
      StrCpy $R4 -1
    ${EndIf}
  ${Loop}
  StrCpy $R0 $R4
  Pop $R9
  Pop $R4
  Pop $R3
  Pop $R2
  ; The stack holds the caller's $R1, then its $R0 on top.
  Exch $R0
  Exch
  Pop $R1
FunctionEnd

!macro TovixCompareVersions result a b
  Push `${a}`
  Push `${b}`
  Call TovixCompareVersions
  Pop ${result}
!macroend
