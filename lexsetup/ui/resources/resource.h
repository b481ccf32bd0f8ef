/* The ids of the installer's resources: the one list that its resource
   script and its code both include. Plain defines, since the resource
   compiler reads this file too. */
#ifndef LEXSETUP_RESOURCE_H
#define LEXSETUP_RESOURCE_H

#define IDR_MAINFRAME 128 /* the icon group */
#define IDD_MAINDLG 129   /* the wizard's dialog template */

/* The dialog's controls. */
#define IDC_STC_MAINDLG_TIPINFO 1000
#define IDC_PRG_MAINDLG_PROGRESS 1001
#define IDC_BTN_MAINDLG_NEXT 1002
#define IDC_BTN_MAINDLG_DOWNLOAD 1003
#define IDC_BTN_MAINDLG_CLOSE 1004
#define IDC_LST_MAINDLG_LOG 1006
#define IDC_CHK_MAINDLG_LAUNCH 1008

#endif
