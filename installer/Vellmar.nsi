; Installer of the screen saver. Built by scripts/dist.sh, which passes
;   VERSION  the product version (from the build's version.txt)
;   SCR32    the 32-bit saver, SCR64 the 64-bit saver, README the user README
;   OUTFILE  the installer to write
; Installs the 32-bit saver into the 32-bit system folder and, on 64-bit Windows, the 64-bit
; saver into the native one; optionally makes it the current screen saver; registers an
; uninstaller that removes exactly what was installed. /S installs silently.
Unicode true
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "Vellmar 3D Screensaver"
!define PUBLISHER "Norvane Studio"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellmar 3D Screensaver"
!define SETTINGSKEY "Software\Norvane Studio\Vellmar 3D Screensaver"
!define DESKTOPKEY "Control Panel\Desktop"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; No file times in the installer: two builds of the same sources give the same bytes.
SetDateSave off
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}.0"
VIAddVersionKey "ProductVersion" "${VERSION}.0"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

Page components
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; $R0: the installed saver Windows starts (the 64-bit one on 64-bit Windows).
Section "${PRODUCT} (required)" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    SetOutPath "$WINDIR\System32"
    File "/oname=Vellmar.scr" "${SCR64}"
    ${EnableX64FSRedirection}
    SetOutPath "$WINDIR\SysWOW64"
    File "/oname=Vellmar.scr" "${SCR32}"
    StrCpy $R0 "$WINDIR\System32\Vellmar.scr"
  ${Else}
    SetOutPath "$SYSDIR"
    File "/oname=Vellmar.scr" "${SCR32}"
    StrCpy $R0 "$SYSDIR\Vellmar.scr"
  ${EndIf}
  SetOutPath "$INSTDIR"
  SectionGetSize ${SecMain} $R1
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$R0,0"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $R1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

Section "Make it the current screen saver" SecCurrent
  ReadRegStr $R2 HKCU "${DESKTOPKEY}" "SCRNSAVE.EXE"
  ${If} $R2 != $R0
    WriteRegStr HKLM "${UNINSTKEY}" "PreviousScreenSaver" $R2
  ${EndIf}
  WriteRegStr HKCU "${DESKTOPKEY}" "SCRNSAVE.EXE" $R0
SectionEnd

Section "Uninstall"
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    Delete "$WINDIR\System32\Vellmar.scr"
    ${EnableX64FSRedirection}
    Delete "$WINDIR\SysWOW64\Vellmar.scr"
    StrCpy $R0 "$WINDIR\System32\Vellmar.scr"
  ${Else}
    Delete "$SYSDIR\Vellmar.scr"
    StrCpy $R0 "$SYSDIR\Vellmar.scr"
  ${EndIf}
  ; The current screen saver goes back to what it was, if it is still ours.
  ReadRegStr $R2 HKCU "${DESKTOPKEY}" "SCRNSAVE.EXE"
  ${If} $R2 == $R0
    ReadRegStr $R3 HKLM "${UNINSTKEY}" "PreviousScreenSaver"
    ${If} $R3 == ""
      DeleteRegValue HKCU "${DESKTOPKEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOPKEY}" "SCRNSAVE.EXE" $R3
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${SETTINGSKEY}"
  DeleteRegKey /ifempty HKCU "Software\Norvane Studio"
  DeleteRegKey HKLM "${UNINSTKEY}"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
