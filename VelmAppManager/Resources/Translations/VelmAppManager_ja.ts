<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>サインアウトしています...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>設定のサービス アドレスは使用されませんでした。ホスト名を含む Web アドレスではありません。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>設定のサービス アドレスは使用されませんでした。ユーザー名またはパスワードが含まれています。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>設定のサービス アドレスは使用されませんでした。「%1」で始まっていますが、使用できるのは https だけです (http はこのコンピューターへの接続のみ)。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>設定のサービス アドレスは使用されませんでした。http を使用できるのは数字で書かれたこのコンピューターのアドレス (127.0.0.1 または ::1) への接続だけで、名前「%1」には使用できません。</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>設定のサービス アドレスは使用されませんでした。http を使用できるのはこのコンピューター (127.0.0.1 または ::1) への接続だけですが、%1 は別のコンピューターです。</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>使用許諾契約</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>同意する</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>同意しない</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>設定を開く</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>アンインストール</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>チュートリアル</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>アンインストールに失敗しました</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>アンインストールに失敗しました。エラー: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>%1 を開けませんでした (エラー %2)。</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>インストーラを展開できませんでした</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>アーカイブを読み取れないか、展開できない項目が含まれています</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>アーカイブの項目がチェックサムと一致しません</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>アーカイブを展開できません (状態 %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>アーカイブにアプリケーションが含まれていません</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>ディスクイメージを接続できないか、パッケージが含まれていません</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>インストーラの種類を認識できません</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>パッケージインストーラ %1 を利用できません</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>バンドル %1 にプログラムが含まれていません</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>%1 を起動できませんでした</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>アンインストーラ %1 が見つかりません</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>アンインストーラが %1 秒以内に終了しなかったため停止しました</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>インストーラが %1 秒以内に終了しなかったため停止しました</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>アンインストーラがシグナル %1 で終了しました</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>インストーラがシグナル %1 で終了しました</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>アンインストーラが状態 %1 で終了しました</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>インストーラが状態 %1 で終了しました</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>アンインストーラが状態 %1 で終了しました: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>インストーラが状態 %1 で終了しました: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>インストーラのアドレス %1 は受け付けられません</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>ダウンロードに %1 回失敗しました (HTTP 状態 %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>サーバーの %1 にインストーラがありません (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>インストーラが告知されたサイズより大きく、上限の %1 バイトを超えました</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>インストーラを %1 に保存できませんでした</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>MD5 チェックに失敗したインストーラを削除できませんでした</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>インストーラの MD5 %1 がカタログの %2 と一致しません (%3 回ダウンロード後)</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>製品が %1 秒以内に終了しませんでした</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>インストーラは製品をインストールせずに終了しました</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>インストールされているビルドはまだ %1 です</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>アンインストーラ %1 が見つかりません。%2 を削除すると、入手可能から製品を再インストールできます</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>製品はまだ %1 にあります</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>ディスクがいっぱいです</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>ディスククォータを使い切りました</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>ファイルシステムが読み取り専用です</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>ファイルがシステムの許可するサイズを超えています</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>ダウンロードに %1 回失敗しました</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>サービスから %1 秒間データが届きませんでした</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>サービスのホスト名を解決できませんでした</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>サービスが接続を拒否しました</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>サービスへの経路がありません</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>サービスとの接続がリセットされました</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>サービスが応答せずに接続を閉じました</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>応答がすべて届く前にサービスが接続を閉じました</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>%1 秒以内にサービスに接続できませんでした</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>安全な接続 (TLS ハンドシェイク) が %1 秒以内に完了しませんでした</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>安全な接続 (TLS ハンドシェイク) に失敗しました</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>サービスが %1 秒以内に応答しませんでした</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>サービスの応答が %1 秒以内に終わりませんでした</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>応答が許容されるサイズを超えていました</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>アーカイブに同じ名前の項目が 2 つ含まれています</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>サービスがインストーラーを別の場所に転送しました。リダイレクトには従いません (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>サービスが空の応答を送信しました</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>サービスがエラーで応答しました (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>フォルダーが存在しません</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>システム エラー %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>サービスの証明書は信頼されていません (発行元の認証局を信頼するよう管理者に依頼してください)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>サービスの証明書は別のホスト名用です (サービスのアドレスを確認するか、その管理者に問い合わせてください)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>サービスの証明書の有効期限が切れています (このコンピューターの日付と時刻を確認してください)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>サービスの証明書はまだ有効ではありません (このコンピューターの日付と時刻を確認してください)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>このコンピューターに設定された信頼する証明書を読み取れませんでした</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>サービスが不正な形式の応答を送信しました</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>サービスの応答ヘッダーが大きすぎました</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>転送に失敗しました (エラー %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>インストーラのエラー出力の最後の行: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>サービスは %2 秒間に %1 バイトしか送信しませんでした</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>アーカイブ内のインストーラは %2 用ではなく %1 用です</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>インストーラの Info.plist を %1 バイト以内で読み取れません</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>アンインストーラは起動されませんでした: %1 にその記録を書き込めませんでした</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>インストーラは起動されませんでした: %1 にその記録を書き込めませんでした</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>ファイル名が長すぎます</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>準備中...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>確認中...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>インストール中...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>キャンセルの確認</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>アプリケーションが実行中のため終了できません。</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>インストールに失敗しました。エラー: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>ダウンロード中 %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>ダウンロード中...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>待機中...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>ダウンロードに失敗しました。再試行しています...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>%1 のダウンロードをキャンセルしてもよろしいですか?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>%1 のダウンロードはすでに完了していたため、キャンセルされませんでした。インストールは続行されます。</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>%1 のダウンロードはすでに完了していたため、キャンセルされませんでした。インストールは終了しました。</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>インストールされなくなりました。</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>インストールされなくなりました: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>別のダウンロードを待っています。</translation>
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
        <translation>Velm Application Manager を開く</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>設定を開く</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>ヘルプの Web ページを開く</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>インターネットに接続されていません。</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>インストール済み製品を確認しています</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>未接続</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>インターネットに接続されていないようです。</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>ようこそ、%1 さん</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>マイアカウント...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>サインアウト</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>サインアウトの確認</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>サインアウトしてもよろしいですか?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>言語の変更は、アプリケーションの再起動後に有効になります。</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>サービスに接続できませんでした (HTTP %1)。再試行しています...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>サービスに接続できませんでした。再試行しています...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>メインウィンドウ</translation>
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
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Web ブラウザーを開けませんでした。ヘルプは次のアドレスにあります。</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>マイアカウント</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>言語を保存できませんでした。</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>サービスが時間内に応答しませんでした。再試行しています...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>サービスが %1 MiB を超えるカタログを送信したため、受け取りませんでした。再試行しています...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>サービスが読み取れないカタログを送信しました。再試行しています...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>カタログを読み込めませんでした: %1。再試行しています...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>%1 をアンインストールしています</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>%1 をアップデートしています</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>%1 をインストールしています</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Velm Application Manager を終了</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>サービスがエラーで応答しました (HTTP %1)。再試行しています...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: 終了後も単独で完了します</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: 終了すると停止し、もう一度指示すると最初からやり直します</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>まだ実行中です:
%1

それでも終了しますか?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>クラッシュ</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>サインアウト...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>カット</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>ペースト</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英語</translation>
    </message>
    <message>
        <source>German</source>
        <translation>ドイツ語</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>スペイン語</translation>
    </message>
    <message>
        <source>French</source>
        <translation>フランス語</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>イタリア語</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>オランダ語</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>ポルトガル語</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>韓国語</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>ロシア語</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中国語</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>ここにタイトル</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>iOS/iPadOS 版を入手</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Android 版を入手</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>インストール済み</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>入手可能</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>アップデート</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>サインインサービスが見つかりませんでした (HTTP 404)。</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>サインイン</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>メールアドレス</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>サインイン</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>サインインできない場合</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>インターネットに接続できない場合</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>テキストラベル</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Velm 製品の改善にご協力ください</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>パスワードが正しくありません。ユーザー ID とパスワードを確認してください (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>インターネットに接続できません。接続を確認して、もう一度お試しください。(-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>不明なリターンコード %1 です。サポートにお問い合わせください。(-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>サインインサービスが時間内に応答しませんでした。もう一度お試しください。</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>サインインサービスが %1 KiB を超える応答を送信したため、受け取りませんでした。サポートにお問い合わせください。(-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>サインインサービスが読み取れない応答を送信しました。サポートにお問い合わせください。(-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>サインインに失敗しました: %1。もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>アップデートがあります 18.0  •  新機能</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>アップデートがあります %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;新機能&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>このリリースノートは切り詰められています: 最初の %1 文字だけが表示されます。</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>オペレーティングシステムが最小要件を満たしていません。</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>ビデオメモリ (VRAM) が最小要件を満たしていません。</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>システム要件</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>インストールしますか?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>フォルダー %1 に書き込めません: ファイルシステムが読み取り専用です。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>フォルダー %1 に書き込めません: ディスクがいっぱいです。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>フォルダー %1 に書き込めません: %2。</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>問題を報告</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 が予期せず終了しました。</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>クラッシュレポートを Velm に送信しますか? 問題を特定し、今後修正するために役立てます。</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>お名前 (任意)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>メールアドレス (任意)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>クラッシュの直前に行っていた操作をお知らせください (任意)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>送信</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>メインウィンドウ</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>今後このメッセージを表示しない</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>進行状況</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>フォーム</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>方法を見る</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>フィルタースタイルのプレビュー</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Velm 製品の改善にご協力ください</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Velm 製品の改善にご協力いただきありがとうございます</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Velm では、お客様に最高の製品をお届けするために日々努力しています。ソフトウェアの使用状況に関する匿名データを共有していただくことで、より良い製品づくりにご協力いただけます。これにより、お客様にとって重要な機能や、ソフトウェアをより使いやすくする方法を知ることができます。個人情報が収集されることはなく、当社からご連絡することもありません。</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>参加しない</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>参加する</translation>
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
        <translation>Web ブラウザーを開けませんでした。ページは次のアドレスにあります。</translation>
    </message>
</context>
</TS>
