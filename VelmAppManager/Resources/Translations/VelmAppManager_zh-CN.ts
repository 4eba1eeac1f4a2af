<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>正在退出登录...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>未使用设置中的服务地址：它不是带有主机名的网址。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>未使用设置中的服务地址：它包含用户名或密码。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>未使用设置中的服务地址：它以“%1”开头，而只接受 https（http 仅限连接本机）。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>未使用设置中的服务地址：http 仅可用于以数字书写的本机地址（127.0.0.1 或 ::1），不可用于名称“%1”。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>未使用设置中的服务地址：http 仅可用于本机（127.0.0.1 或 ::1），而 %1 是另一台计算机。</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>最终用户许可协议</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>拒绝</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>卸载</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>教程</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>卸载失败</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>卸载失败。错误：%1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>无法打开 %1（错误 %2）。</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>无法解压安装程序</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>无法读取归档，或其中有不能解压的条目</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>归档中的一个条目与其校验和不符</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>无法解压归档（状态 %1）</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>归档中没有应用程序</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>无法挂载磁盘映像，或其中没有安装包</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>无法识别安装程序的类型</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>安装包程序 %1 不可用</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>程序包 %1 中没有程序</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>无法启动 %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>卸载程序 %1 不存在</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>卸载程序未在 %1 秒内结束，已被停止</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>安装程序未在 %1 秒内结束，已被停止</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>卸载程序被信号 %1 结束</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>安装程序被信号 %1 结束</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>卸载程序以状态 %1 结束</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>安装程序以状态 %1 结束</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>卸载程序以状态 %1 结束：%2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>安装程序以状态 %1 结束：%2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>不接受安装程序的地址 %1</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>下载失败 %1 次（HTTP 状态 %2）</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>服务器在 %1 没有安装程序（HTTP 404）</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>安装程序比声明的大：超过了 %1 字节的上限</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>无法将安装程序保存到 %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>无法删除未通过 MD5 检查的安装程序</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>安装程序的 MD5 %1 与目录的 %2 不符（已下载 %3 次）</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>产品未在 %1 秒内退出</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>安装程序结束，但未安装产品</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>已安装的版本仍是 %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>卸载程序 %1 不存在；删除 %2 后即可从“可用”中重新安装该产品</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>产品仍在 %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>文件系统为只读</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>权限被拒绝</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>文件超过了系统允许的大小</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>下载失败 %1 次</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>服务在 %1 秒内未发送任何数据</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>无法解析服务的主机名</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>服务拒绝了连接</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>没有通往服务的路由</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>与服务的连接被重置</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>服务未作答复就关闭了连接</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>服务在完整答复到达之前关闭了连接</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>%1 秒内未能连接到服务</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>安全连接（TLS 握手）未在 %1 秒内完成</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>安全连接（TLS 握手）失败</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>服务未在 %1 秒内答复</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>服务的答复未在 %1 秒内结束</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>答复超出了允许的大小</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>压缩包中有两个同名条目</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>服务将安装程序转到了其他位置；不会跟随重定向 (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>服务发送了空的回复</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>服务返回了错误 (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>系统错误 %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>服务的证书不受信任（请让管理员信任签发该证书的机构）</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>服务的证书属于另一个主机名（请检查服务地址，或询问其管理员）</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>服务的证书已过期（请检查此计算机的日期和时间）</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>服务的证书尚未生效（请检查此计算机的日期和时间）</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>无法读取为此计算机设置的受信任证书</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>服务发送了格式错误的回复</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>服务回复的标头过大</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>传输失败（错误 %1）</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>安装程序错误输出的最后一行：%1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>服务在 %2 秒内只发送了 %1 字节</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>归档中的安装程序适用于 %1，而不是 %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>无法在 %1 字节内读取安装程序的 Info.plist</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>卸载程序未启动：无法在 %1 中写入它的记录</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>安装程序未启动：无法在 %1 中写入它的记录</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>文件名过长</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>正在准备...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>正在验证...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>正在安装...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>确认取消</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>应用程序仍在运行，无法退出。</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>安装失败。错误：%1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>正在下载 %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>正在等待...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>下载失败。正在重试...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>确定要取消 %1 的下载吗?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>%1 的下载已经完成，因此未被取消：安装将继续。</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>%1 的下载已经完成，因此未被取消：安装已结束。</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>已不再安装。</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>已不再安装：%1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>正在等待另一个下载。</translation>
    </message>
</context>
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Velm Application Manager %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Velm Application Manager %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Velm Application Manager</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>打开 Velm Application Manager</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>打开帮助网页</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>未连接到互联网。</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>正在检查已安装的产品</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>您似乎未连接到互联网。</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>欢迎，%1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>我的帐户...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>确认退出登录</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>确定要退出登录吗？</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>更改的语言将在重新启动应用程序后生效。</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>无法访问服务 (HTTP %1)。正在重试...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>无法访问服务。正在重试...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>主窗口</translation>
    </message>
    <message>
        <source>https://www.velm.com/support/appmgr_user_guides.html</source>
        <translation>https://www.velm.com/support/appmgr_user_guides.html</translation>
    </message>
    <message>
        <source>https://www.velm.com/account/</source>
        <translation>https://www.velm.com/account/</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>无法打开网页浏览器。帮助位于以下地址：</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>我的帐户</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>无法保存语言设置。</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>服务未及时响应。正在重试...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>服务发送的目录大于 %1 MiB，未被接受。正在重试...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>服务发送的目录无法读取。正在重试...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>无法加载目录：%1。正在重试...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>正在卸载 %1</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>正在更新 %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>正在安装 %1</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>退出 Velm Application Manager</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>服务返回了错误 (HTTP %1)。正在重试...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: 退出后会自行完成</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: 退出时停止,再次请求时将重新开始</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>仍在进行:
%1

仍要退出吗?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>崩溃</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>退出登录...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英语</translation>
    </message>
    <message>
        <source>German</source>
        <translation>德语</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>西班牙语</translation>
    </message>
    <message>
        <source>French</source>
        <translation>法语</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>意大利语</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>荷兰语</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>葡萄牙语</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日语</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>韩语</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>俄语</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>此处为标题</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>获取 iOS/iPadOS 版</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>获取 Android 版</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>已安装</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>更新</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>找不到登录服务 (HTTP 404)。</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>电子邮件地址</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>登录遇到问题？</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>没有互联网连接？</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>文本标签</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>帮助改进 Velm 产品</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>密码不正确，请检查您的用户 ID 和密码 (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>无法连接到互联网，请检查后重试。(-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>未知返回代码 %1，请联系技术支持。(-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>登录服务未及时响应。请重试。</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>登录服务发送的回复大于 %1 KiB，未被接受。请联系支持人员。(-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>登录服务发送的回复无法读取。请联系支持人员。(-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>登录失败：%1。请重试。</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>有可用更新 18.0  •  新功能</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>有可用更新 %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;新功能&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>这些发行说明已被截断：仅显示前 %1 个字符。</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>操作系统不满足最低要求。</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>显存 (VRAM) 不满足最低要求。</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>系统要求</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>是否要安装？</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>无法写入文件夹 %1：其文件系统为只读。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>无法写入文件夹 %1：其磁盘已满。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>无法写入文件夹 %1：%2。</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>报告问题</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 意外退出。</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>是否要向 Velm 发送崩溃报告？这将帮助我们发现问题，以便在将来修复。</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>您的姓名（可选）</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>电子邮件地址（可选）</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>请告诉我们崩溃前您在执行什么操作（可选）</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>提交</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>主窗口</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>不再显示此消息</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>KestoToolButton</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContent</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>了解方法</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>滤镜样式预览</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>帮助改进 Velm 产品</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>感谢您帮助改进 Velm 产品</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Velm 一直致力于为客户打造最好的产品。您可以共享有关软件使用方式的匿名数据，帮助我们打造更好的产品。这有助于我们了解哪些功能对您很重要，以及如何让软件更易于使用。我们不会收集任何个人信息，也不会与您联系。</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>了解更多</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>不参与</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>参与</translation>
    </message>
    <message>
        <source>https://www.velm.com/privacy/analytics</source>
        <translation>https://www.velm.com/privacy/analytics</translation>
    </message>
</context>
<context>
    <name>VelmWidgetUtils</name>
    <message>
        <source>No web browser could be opened. The page is at this address:</source>
        <translation>无法打开网页浏览器。页面位于以下地址：</translation>
    </message>
</context>
</TS>
