<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Velm 应用程序管理器 %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Velm 应用程序管理器 %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Velm 应用程序管理器</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>打开 Velm 应用程序管理器</translation>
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
        <translation>正在检查已安装项</translation>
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
        <translation>欢迎 %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>我的帐户...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>注销</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>确认注销</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>确定要注销吗？</translation>
    </message>
    <message>
        <source>Restart?</source>
        <translation>重新启动？</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>更改语言将在应用程序重新启动后生效。</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>无法访问服务 (HTTP %1)。正在重试...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>无法访问服务。正在重试...</translation>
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
        <translation>注销...</translation>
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
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>正在注销...</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>未找到登录服务 (HTTP 404)。</translation>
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
</context>
</TS>
