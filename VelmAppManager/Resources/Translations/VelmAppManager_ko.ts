<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>폼</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>레이블</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>설치</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>로그아웃 중...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>설정의 서비스 주소를 사용하지 않았습니다. 호스트 이름이 있는 웹 주소가 아닙니다.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>설정의 서비스 주소를 사용하지 않았습니다. 사용자 이름이나 암호가 들어 있습니다.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>설정의 서비스 주소를 사용하지 않았습니다. 주소가 “%1”(으)로 시작하지만 https만 사용할 수 있습니다(http는 이 컴퓨터로만).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>설정의 서비스 주소를 사용하지 않았습니다. http는 숫자로 쓴 이 컴퓨터의 주소(127.0.0.1 또는 ::1)로만 사용할 수 있으며 이름 “%1”에는 사용할 수 없습니다.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>설정의 서비스 주소를 사용하지 않았습니다. http는 이 컴퓨터(127.0.0.1 또는 ::1)로만 사용할 수 있는데 %1은(는) 다른 컴퓨터입니다.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>폼</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>레이블</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>최종 사용자 라이선스 계약</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>동의</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>거부</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>폼</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>레이블</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>설정 열기</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>튜토리얼</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>제거 실패</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>제거하지 못했습니다. 오류: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>%1을(를) 열 수 없습니다(오류 %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>설치 프로그램의 압축을 풀 수 없습니다</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>아카이브를 읽을 수 없거나 압축을 풀 수 없는 항목이 있습니다</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>아카이브의 항목이 체크섬과 일치하지 않습니다</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>아카이브의 압축을 풀 수 없습니다(상태 %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>아카이브에 응용 프로그램이 없습니다</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>디스크 이미지를 연결할 수 없거나 패키지가 없습니다</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>설치 프로그램 종류를 인식할 수 없습니다</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>패키지 설치 프로그램 %1을(를) 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>번들 %1에 프로그램이 없습니다</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>%1을(를) 시작할 수 없습니다</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>제거 프로그램 %1이(가) 없습니다</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>제거 프로그램이 %1초 안에 끝나지 않아 중지되었습니다</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>설치 프로그램이 %1초 안에 끝나지 않아 중지되었습니다</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>제거 프로그램이 신호 %1(으)로 종료되었습니다</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>설치 프로그램이 신호 %1(으)로 종료되었습니다</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>제거 프로그램이 상태 %1(으)로 끝났습니다</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>설치 프로그램이 상태 %1(으)로 끝났습니다</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>제거 프로그램이 상태 %1(으)로 끝났습니다: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>설치 프로그램이 상태 %1(으)로 끝났습니다: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>설치 프로그램 주소 %1은(는) 허용되지 않습니다</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>다운로드가 %1번 실패했습니다(HTTP 상태 %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>서버의 %1에 설치 프로그램이 없습니다(HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>설치 프로그램이 알려진 크기보다 커서 한도 %1바이트를 넘었습니다</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>설치 프로그램을 %1에 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>MD5 검사에 실패한 설치 프로그램을 제거할 수 없습니다</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>설치 프로그램의 MD5 %1이(가) 카탈로그의 %2와(과) 다릅니다(%3번 다운로드 후)</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>제품이 %1초 안에 종료되지 않았습니다</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>설치 프로그램이 제품을 설치하지 않고 끝났습니다</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>설치된 빌드가 여전히 %1입니다</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>제거 프로그램 %1이(가) 없습니다. %2을(를) 제거하면 사용 가능에서 제품을 다시 설치할 수 있습니다</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>제품이 여전히 %1에 있습니다</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>디스크가 가득 찼습니다</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>디스크 할당량을 모두 사용했습니다</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>파일 시스템이 읽기 전용입니다</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>권한이 거부되었습니다</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>파일이 시스템에서 허용하는 크기보다 큽니다</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>다운로드가 %1번 실패했습니다</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>서비스가 %1초 동안 데이터를 보내지 않았습니다</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>서비스의 호스트 이름을 확인할 수 없습니다</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>서비스가 연결을 거부했습니다</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>서비스로 가는 경로가 없습니다</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>서비스와의 연결이 재설정되었습니다</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>서비스가 응답 없이 연결을 닫았습니다</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>전체 응답이 도착하기 전에 서비스가 연결을 닫았습니다</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>%1초 안에 서비스에 연결되지 않았습니다</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>보안 연결(TLS 핸드셰이크)이 %1초 안에 끝나지 않았습니다</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>보안 연결(TLS 핸드셰이크)에 실패했습니다</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>서비스가 %1초 안에 응답하지 않았습니다</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>서비스의 응답이 %1초 안에 끝나지 않았습니다</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>응답이 허용된 크기보다 컸습니다</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>아카이브에 같은 이름의 항목이 두 개 있습니다</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>서비스가 설치 프로그램을 다른 곳으로 보냈습니다. 리디렉션은 따르지 않습니다(HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>서비스가 빈 응답을 보냈습니다</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>서비스가 오류로 응답했습니다(HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>폴더가 없습니다</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>시스템 오류 %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>서비스의 인증서를 신뢰할 수 없습니다(발급 기관을 신뢰하도록 관리자에게 요청하세요)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>서비스의 인증서가 다른 호스트 이름용입니다(서비스 주소를 확인하거나 서비스 관리자에게 문의하세요)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>서비스의 인증서가 만료되었습니다(이 컴퓨터의 날짜와 시간을 확인하세요)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>서비스의 인증서가 아직 유효하지 않습니다(이 컴퓨터의 날짜와 시간을 확인하세요)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>이 컴퓨터에 설정된 신뢰할 인증서를 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>서비스가 잘못된 형식의 응답을 보냈습니다</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>서비스 응답의 헤더가 너무 컸습니다</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>전송에 실패했습니다(오류 %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>설치 프로그램 오류 출력의 마지막 줄: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>서비스가 %2초 동안 %1바이트만 보냈습니다</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>아카이브의 설치 프로그램은 %2용이 아니라 %1용입니다</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>설치 프로그램의 Info.plist를 %1바이트 이내에서 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>제거 프로그램을 시작하지 않았습니다: %1에 그 기록을 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>설치 프로그램을 시작하지 않았습니다: %1에 그 기록을 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>파일 이름이 너무 깁니다</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>준비 중...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>확인 중...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>설치 중...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>취소 확인</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>애플리케이션이 아직 실행 중이며 종료되지 않습니다.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>설치하지 못했습니다. 오류: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>다운로드 중 %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>다운로드 중...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>대기 중...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>다운로드하지 못했습니다. 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>%1 다운로드를 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>%1 다운로드가 이미 끝나 취소되지 않았습니다. 설치는 계속됩니다.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>%1 다운로드가 이미 끝나 취소되지 않았습니다. 설치가 끝났습니다.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>설치</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>더 이상 설치되어 있지 않습니다.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>더 이상 설치되어 있지 않습니다: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>다른 다운로드를 기다리는 중입니다.</translation>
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
        <translation>Velm Application Manager 열기</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>설정 열기</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>도움말 웹 페이지 열기</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>인터넷에 연결되어 있지 않습니다.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>로드 중...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>설치된 제품 확인 중</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>연결되지 않음</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>인터넷에 연결되어 있지 않은 것 같습니다.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>%1님, 환영합니다</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>내 계정...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>로그아웃</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>로그아웃 확인</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>로그아웃하시겠습니까?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>언어 변경은 애플리케이션을 다시 시작한 후에 적용됩니다.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>서비스에 연결할 수 없습니다(HTTP %1). 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>서비스에 연결할 수 없습니다. 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>기본 창</translation>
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
        <translation>도움말</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>웹 브라우저를 열 수 없습니다. 도움말은 다음 주소에 있습니다.</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>내 계정</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>언어를 저장할 수 없습니다.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>서비스가 제시간에 응답하지 않았습니다. 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>서비스가 %1 MiB보다 큰 카탈로그를 보내서 받지 않았습니다. 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>서비스가 읽을 수 없는 카탈로그를 보냈습니다. 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>카탈로그를 불러올 수 없습니다: %1. 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>%1 제거 중</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>%1 업데이트 중</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>%1 설치 중</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Velm Application Manager 종료</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>서비스가 오류로 응답했습니다(HTTP %1). 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: 종료한 뒤에도 스스로 완료됩니다</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: 종료하면 중지되며, 다시 요청하면 처음부터 시작합니다</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>아직 진행 중:
%1

그래도 종료하시겠습니까?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>충돌</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>로그아웃...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>종료</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>잘라내기</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>복사</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>붙여넣기</translation>
    </message>
    <message>
        <source>English</source>
        <translation>영어</translation>
    </message>
    <message>
        <source>German</source>
        <translation>독일어</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>스페인어</translation>
    </message>
    <message>
        <source>French</source>
        <translation>프랑스어</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>이탈리아어</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>네덜란드어</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>포르투갈어</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>일본어</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>한국어</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>러시아어</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>중국어</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>폼</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>여기에 제목</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>레이블</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>iOS/iPadOS용 받기</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Android용 받기</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>로드 중...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>설치됨</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>사용 가능</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>업데이트</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>로그인 서비스를 찾을 수 없습니다(HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>이메일 주소</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>로그인에 문제가 있나요?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>인터넷에 연결되어 있지 않나요?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>텍스트 레이블</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Velm 제품 개선에 참여</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>비밀번호가 올바르지 않습니다. 사용자 ID와 비밀번호를 확인하세요 (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>인터넷에 연결할 수 없습니다. 연결을 확인한 후 다시 시도하세요. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>알 수 없는 반환 코드 %1입니다. 지원팀에 문의하세요. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>로그인 서비스가 제시간에 응답하지 않았습니다. 다시 시도하십시오.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>로그인 서비스가 %1 KiB보다 큰 응답을 보내서 받지 않았습니다. 지원팀에 문의하십시오. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>로그인 서비스가 읽을 수 없는 응답을 보냈습니다. 지원팀에 문의하십시오. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>로그인에 실패했습니다: %1. 다시 시도하십시오.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>폼</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>레이블</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>업데이트 사용 가능 18.0  •  새로운 기능</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>업데이트 사용 가능 %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;새로운 기능&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>이 릴리스 노트는 잘렸습니다: 처음 %1자만 표시됩니다.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>운영 체제가 최소 요구 사항을 충족하지 않습니다.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>비디오 메모리(VRAM)가 최소 요구 사항을 충족하지 않습니다.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>시스템 요구 사항</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>설치하시겠습니까?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>%1 폴더에 쓸 수 없습니다: 파일 시스템이 읽기 전용입니다.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>%1 폴더에 쓸 수 없습니다: 디스크가 가득 찼습니다.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>%1 폴더에 쓸 수 없습니다: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>문제 보고</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1이(가) 예기치 않게 종료되었습니다.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Velm에 충돌 보고서를 보내시겠습니까? 문제를 파악하여 향후 해결하는 데 도움이 됩니다.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>이름(선택 사항)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>이메일 주소(선택 사항)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>충돌 직전에 수행하던 작업을 알려 주세요(선택 사항)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>제출</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>폼</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>기본 창</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>이 메시지를 다시 표시하지 않음</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>진행률</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>로드 중...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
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
        <translation>폼</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>레이블</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>방법 알아보기</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>필터 스타일 미리 보기</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Velm 제품 개선에 참여</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Velm 제품 개선에 도움을 주셔서 감사합니다</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Velm은 고객에게 최고의 제품을 제공하기 위해 노력하고 있습니다.  소프트웨어 사용 방식에 대한 익명 데이터를 공유하여 더 나은 제품을 만드는 데 도움을 주실 수 있습니다.  이를 통해 어떤 기능이 중요한지, 소프트웨어를 더 쉽게 사용할 수 있는 방법은 무엇인지 알 수 있습니다.  개인 정보는 수집되지 않으며 연락을 드리지도 않습니다.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>자세히 알아보기</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>참여 안 함</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>참여</translation>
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
        <translation>웹 브라우저를 열 수 없습니다. 페이지는 다음 주소에 있습니다.</translation>
    </message>
</context>
</TS>
