; The Windows setup program: trevani.exe, zervo-project.exe and trevani-setup.exe under Program
; Files, a Start-menu entry for each window, and an uninstaller registered in the system's list of
; programs. "/S" runs either silently. Made by makensis with these defines (cmake/packaging.cmake
; passes them):
;   VERSION   the project's version, such as 2.0.0
;   TREVANI   ZERVO_PROJECT   the two programs
;   TREVANI_SETUP   the set-up window trevani-setup.exe, with its Start-menu entry "Trevani Glove
;                   Set-up" (the build defines it; left out when not defined)
;   ICON      the program's icon (.ico)
;   DOCS      the folder of the documents as installed: README.md and the guides go beside the
;             programs
;   PICTURES  the guide's pictures, into screenshots\ beside them
;   OUTFILE   the setup program to write
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Trevani"
!define PUBLISHER "'Your company name'"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trevani"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Trevani developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Trevani"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=trevani.exe" "${TREVANI}"
  File "/oname=zervo-project.exe" "${ZERVO_PROJECT}"
  File "/oname=README.md" "${DOCS}/README.md"
  File "/oname=user-guide.md" "${DOCS}/user-guide.md"
  File "/oname=development.md" "${DOCS}/development.md"
  File "/oname=performance.md" "${DOCS}/performance.md"
  SetOutPath "$INSTDIR\screenshots"
  File "${PICTURES}/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\trevani.exe" "" "$INSTDIR\trevani.exe" 0
!ifdef TREVANI_SETUP
  File "/oname=trevani-setup.exe" "${TREVANI_SETUP}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT} Glove Set-up.lnk" "$INSTDIR\trevani-setup.exe" "" \
    "$INSTDIR\trevani-setup.exe" 0
!endif

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trevani.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT} Glove Set-up.lnk"
  Delete "$INSTDIR\trevani-setup.exe"
  Delete "$INSTDIR\trevani.exe"
  Delete "$INSTDIR\zervo-project.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\user-guide.md"
  Delete "$INSTDIR\development.md"
  Delete "$INSTDIR\performance.md"
  Delete "$INSTDIR\screenshots\*.png"
  RMDir "$INSTDIR\screenshots"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a file the user put there stays, and so does its folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
