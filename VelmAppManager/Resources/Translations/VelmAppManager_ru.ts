<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Менеджер приложений Velm %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Менеджер приложений Velm %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Менеджер приложений Velm</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>Открыть менеджер приложений Velm</translation>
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
        <translation>Открыть страницу справки</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Обновить</translation>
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
        <translation>Проверка установленных</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Нет подключения</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Похоже, нет подключения к Интернету.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Добро пожаловать, %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Моя учётная запись...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Выйти из учётной записи</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Подтверждение выхода</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Вы действительно хотите выйти?</translation>
    </message>
    <message>
        <source>Restart?</source>
        <translation>Перезапустить?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>Смена языка вступит в силу после перезапуска приложения.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Служба недоступна (HTTP %1). Повторная попытка...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Служба недоступна. Повторная попытка...</translation>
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
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Выйти...</translation>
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
        <translation>Установленные</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Доступные</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Обновления</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Выход...</translation>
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
        <translation>Адрес эл. почты</translation>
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
</context>
</TS>
