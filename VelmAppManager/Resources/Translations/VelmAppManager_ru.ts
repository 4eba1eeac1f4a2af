<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Метка</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Установить</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Выход из учетной записи...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>Адрес службы из настроек не использован: это не веб-адрес с именем узла.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>Адрес службы из настроек не использован: он содержит имя пользователя или пароль.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>Адрес службы из настроек не использован: он начинается с «%1», а допускается только https (http — только к этому компьютеру).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>Адрес службы из настроек не использован: http допускается только к адресу этого компьютера, записанному цифрами (127.0.0.1 или ::1), но не к имени «%1».</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>Адрес службы из настроек не использован: http допускается только к этому компьютеру (127.0.0.1 или ::1), а %1 — другой компьютер.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Метка</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Лицензионное соглашение</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Принять</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Отклонить</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Метка</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Открыть настройки</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Учебные материалы</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Сбой удаления</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>Не удалось удалить. Ошибка: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>Не удалось открыть %1 (ошибка %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>не удалось распаковать установщик</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>архив не читается или содержит запись, которую нельзя распаковать</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>запись архива не совпадает со своей контрольной суммой</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>архив не удаётся распаковать (состояние %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>в архиве нет приложения</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>не удалось подключить образ диска, или в нём нет пакета</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>тип установщика не распознан</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>установщик пакетов %1 недоступен</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>в пакете %1 нет программы</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>не удалось запустить %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>программа удаления %1 отсутствует</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>программа удаления не завершилась за %1 с и была остановлена</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>установщик не завершился за %1 с и был остановлен</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>программа удаления завершена сигналом %1</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>установщик завершён сигналом %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>программа удаления завершилась с состоянием %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>установщик завершился с состоянием %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>программа удаления завершилась с состоянием %1: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>установщик завершился с состоянием %1: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>адрес установщика %1 не принимается</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>загрузка не удалась %1 раз (состояние HTTP %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>на сервере нет установщика по адресу %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>установщик больше заявленного: он превысил свой предел в %1 байт</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>не удалось сохранить установщик в %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>не удалось удалить установщик, не прошедший проверку MD5</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>MD5 установщика %1 не совпадает с MD5 каталога (%2) после %3 загрузок</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>продукт не закрылся за %1 с</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>установщик завершился, не установив продукт</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>установлена всё ещё сборка %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>программа удаления %1 отсутствует; удалите %2, чтобы снова установить продукт из раздела «Доступно»</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>продукт всё ещё находится в %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>диск заполнен</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>дисковая квота исчерпана</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>файловая система доступна только для чтения</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>доступ запрещён</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>файл больше, чем позволяет система</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>загрузка не удалась %1 раз</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>служба не присылала данных %1 с</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>не удалось разрешить имя узла службы</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>служба отклонила подключение</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>нет маршрута к службе</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>подключение к службе было сброшено</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>служба закрыла подключение, не ответив</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>служба закрыла подключение до того, как пришёл весь ответ</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>нет подключения к службе в течение %1 с</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>защищённое подключение (подтверждение TLS) не завершилось за %1 с</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>не удалось установить защищённое подключение (подтверждение TLS)</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>служба не ответила в течение %1 с</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>ответ службы не завершился за %1 с</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>ответ превысил допустимый размер</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>архив содержит два элемента с одинаковым именем</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>служба перенаправила загрузку установщика в другое место; перенаправления не выполняются (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>служба прислала пустой ответ</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>служба ответила ошибкой (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>папка не существует</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>системная ошибка %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>сертификат службы не является доверенным (попросите администратора добавить выдавший его центр в доверенные)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>сертификат службы выдан для другого имени узла (проверьте адрес службы или обратитесь к ее администратору)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>срок действия сертификата службы истек (проверьте дату и время на этом компьютере)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>сертификат службы еще не действителен (проверьте дату и время на этом компьютере)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>не удалось прочитать доверенные сертификаты, заданные для этого компьютера</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>служба прислала неверно сформированный ответ</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>заголовки ответа службы слишком велики</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>передача не удалась (ошибка %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>последняя строка вывода ошибок установщика: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>служба передала лишь %1 байт за %2 с</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>установщик в архиве предназначен для %1, а не для %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>файл Info.plist установщика не удаётся прочитать в пределах %1 байт</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>программа удаления не запущена: не удалось записать сведения о ней в %1</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>установщик не запущен: не удалось записать сведения о нём в %1</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>имя файла слишком длинное</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Подготовка...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>Проверка...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Установка...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>Подтверждение отмены</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>Приложение все еще работает и не завершается.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>Сбой установки. Ошибка: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>Загрузка %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Ожидание...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Сбой загрузки. Повторная попытка...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>Отменить загрузку %1?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>Загрузка %1 уже завершилась, поэтому она не отменена: установка продолжается.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>Загрузка %1 уже завершилась, поэтому она не отменена: установка завершена.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Установить</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>Больше не установлено.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>Больше не установлено: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>Ожидает другую загрузку.</translation>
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
        <translation>Открыть Velm Application Manager</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Открыть настройки</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Открыть веб-страницу справки</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Перезагрузить</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Нет подключения к Интернету.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Проверка установленных продуктов</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Нет подключения</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Похоже, отсутствует подключение к Интернету.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Добро пожаловать, %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Моя учетная запись...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Выйти из учетной записи</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Подтверждение выхода</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Вы действительно хотите выйти из учетной записи?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>Изменение языка вступит в силу только после перезапуска приложения.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Служба недоступна (HTTP %1). Повторная попытка...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Служба недоступна. Повторная попытка...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Главное окно</translation>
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
        <translation>Справка</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Не удалось открыть веб-браузер. Справка находится по этому адресу:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Моя учетная запись</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>Не удалось сохранить язык.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>Сервис не ответил вовремя. Повторная попытка...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>Сервис прислал каталог больше %1 МиБ; он не принят. Повторная попытка...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>Сервис прислал каталог, который не удалось прочитать. Повторная попытка...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>Не удалось загрузить каталог: %1. Повторная попытка...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>Удаление %1</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>Обновление %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>Установка %1</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Выйти из Velm Application Manager</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>Служба ответила ошибкой (HTTP %1). Повторная попытка...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: завершится само после выхода</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: остановится при выходе и начнётся заново, когда вы запросите снова</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Ещё выполняется:
%1

Всё равно выйти?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Сбой</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Перезагрузить</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Выйти из учетной записи...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Вырезать</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Вставить</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Немецкий</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Испанский</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Французский</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Итальянский</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Нидерландский</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Португальский</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Японский</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Корейский</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Китайский</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Метка</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Загрузить для iOS/iPadOS</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Загрузить для Android</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Загрузка...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Установлено</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Доступно</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Обновления</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>Служба входа не найдена (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Адрес электронной почты</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>Не удается войти?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>Нет подключения к Интернету?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Текстовая метка</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Помогите улучшить продукты Velm</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Неверный пароль. Проверьте идентификатор пользователя и пароль (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>Не удается подключиться к Интернету. Проверьте подключение и повторите попытку. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Неизвестный код возврата %1. Обратитесь в службу поддержки. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>Служба входа не ответила вовремя. Повторите попытку.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>Служба входа прислала ответ больше %1 КиБ; он не принят. Обратитесь в службу поддержки. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>Служба входа прислала ответ, который не удалось прочитать. Обратитесь в службу поддержки. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>Не удалось войти: %1. Повторите попытку.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Метка</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Доступно обновление 18.0  •  Что нового</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Доступно обновление %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Что нового&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Эти примечания к выпуску были обрезаны: показаны только первые %1 символов.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>Операционная система не соответствует минимальным требованиям.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>Видеопамять (VRAM) не соответствует минимальным требованиям.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Системные требования</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>Выполнить установку?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>Невозможно записать в папку %1: её файловая система доступна только для чтения.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>Невозможно записать в папку %1: её диск заполнен.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>Невозможно записать в папку %1: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Сообщить о проблеме</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>Работа %1 неожиданно завершена.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Отправить отчет о сбое в Velm? Это поможет нам выявить проблемы и исправить их в будущем.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Ваше имя (необязательно)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>Адрес электронной почты (необязательно)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Опишите, что вы делали непосредственно перед сбоем (необязательно)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Отправить</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Главное окно</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>Больше не показывать это сообщение</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Ход выполнения</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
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
        <translation>Форма</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Метка</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>Узнать как</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Предпросмотр стиля фильтра</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Помогите улучшить продукты Velm</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Спасибо за помощь в улучшении продуктов Velm</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>В Velm мы стремимся создавать лучшие продукты для наших клиентов.  Вы можете помочь нам сделать продукты лучше, делясь анонимными данными о том, как вы используете программное обеспечение.  Так мы узнаём, какие функции для вас важны и как сделать программы удобнее.  Личная информация не собирается, и с вами не будут связываться.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>Подробнее</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>Не участвовать</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>Участвовать</translation>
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
        <translation>Не удалось открыть веб-браузер. Страница находится по этому адресу:</translation>
    </message>
</context>
</TS>
