// Every text the wizard shows, fixed in the program. Forms take the entry's
// display name (or the package's path) in place of %s.
#pragma once

namespace lexsetup::texts {

inline constexpr char16_t kTitle[] = u"Wordhaven本地词典包安装向导";

// Captions of the buttons and the check box.
inline constexpr char16_t kNext[] = u"下一步(&N)>";
inline constexpr char16_t kCancel[] = u"取消(&C)";
inline constexpr char16_t kFinish[] = u"完成(&C)";
inline constexpr char16_t kClose[] = u"关闭";
inline constexpr char16_t kDownload[] = u"下载 Orbis Wordhaven2.0 ";  // the blank at the end is part of it
inline constexpr char16_t kLaunchHost[] = u"立即启动Orbis Wordhaven并应用该词典(&R)";

// Page texts. The welcome form takes the list of pending entries.
inline constexpr char16_t kWelcomeForm[] =
    u"词典安装向导将帮助您%s本地词典数据。\r\n\r\n点击“下一步”继续安装过程，点击“取消”退出词典安装向导。";
inline constexpr char16_t kUpToDate[] =
    u"您本地安装的词典数据版本高于本次安装向导提供的词典，您无需安装本安装向导提供的词典。";
inline constexpr char16_t kHostMissing[] =
    u"未检测到Orbis Wordhaven2.0安装信息，或您的Orbis Wordhaven2.0安装环境并不完整。"
    u"建议您重新安装Orbis Wordhaven2.0后再运行本安装向导。";

// Progress lines, for an entry being installed and one being upgraded.
inline constexpr char16_t kInstallStartedForm[] = u"正在为您安装《%s》，请稍候 ...";
inline constexpr char16_t kUpgradeStartedForm[] = u"正在升级您本地的《%s》，请稍候 ...";
inline constexpr char16_t kInstallSucceededForm[] = u"已为您成功安装《%s》。";
inline constexpr char16_t kUpgradeSucceededForm[] = u"已为您成功升级《%s》到最新的版本。";
inline constexpr char16_t kInstallFailedForm[] = u"安装《%s》失败!";
inline constexpr char16_t kUpgradeFailedForm[] = u"升级《%s》失败!";
inline constexpr char16_t kPackageUnreadableForm[] = u"“%s” 解压缩失败，请确认您从官方网站下载本词典安装包!";

// Message boxes: the package set cannot be prepared (the system's own
// caption), a package that cannot be unpacked, and another installer at
// work (the wizard's title as caption).
inline constexpr char16_t kPrepareFailed[] = u"fail";
// Another installer holds the machine's installation lock: Retry looks
// again, Cancel ends this one.
inline constexpr char16_t kOtherInstallerRunning[] =
    u"另一个词典安装向导正在运行。请等它结束后点击“重试”，或点击“取消”退出。";
inline constexpr char16_t kErrorCaption[] = u"错误";

}  // namespace lexsetup::texts
