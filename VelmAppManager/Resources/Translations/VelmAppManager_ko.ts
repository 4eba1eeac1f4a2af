<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Velm 애플리케이션 관리자 %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Velm 애플리케이션 관리자 %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Velm 애플리케이션 관리자</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>Velm 애플리케이션 관리자 열기</translation>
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
        <translation>도움말 웹페이지 열기</translation>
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
        <translation>설치된 항목 확인 중</translation>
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
        <translation>환영합니다, %1</translation>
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
        <source>Restart?</source>
        <translation>다시 시작하시겠습니까?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>언어 변경은 애플리케이션을 다시 시작해야 적용됩니다.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>서비스에 연결할 수 없습니다(HTTP %1). 다시 시도하는 중...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>서비스에 연결할 수 없습니다. 다시 시도하는 중...</translation>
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
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>로그아웃하는 중...</translation>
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
        <translation>암호</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>로그인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
</context>
</TS>
