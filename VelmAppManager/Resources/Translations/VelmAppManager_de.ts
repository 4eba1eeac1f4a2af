<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Velm Anwendungsmanager %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Velm Anwendungsmanager %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Velm Anwendungsmanager</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>Velm Anwendungsmanager öffnen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Hilfe-Webseite öffnen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Keine Verbindung zum Internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Installierte Produkte werden geprüft</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Sie scheinen nicht mit dem Internet verbunden zu sein.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Willkommen %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Mein Konto...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Abmelden bestätigen</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Möchten Sie sich wirklich abmelden?</translation>
    </message>
    <message>
        <source>Restart?</source>
        <translation>Neu starten?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>Die geänderte Sprache wird erst nach einem Neustart der Anwendung wirksam.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Der Dienst war nicht erreichbar (HTTP %1). Neuer Versuch...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Der Dienst war nicht erreichbar. Neuer Versuch...</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Absturz</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Abmelden...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Niederländisch</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portugiesisch</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Koreanisch</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinesisch</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>EULA</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Akzeptieren</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Ablehnen</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Installiert</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Verfügbar</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Abmeldung läuft...</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>Der Anmeldedienst wurde nicht gefunden (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
