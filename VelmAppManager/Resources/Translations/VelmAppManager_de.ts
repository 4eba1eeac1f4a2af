<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Abmeldung läuft...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>Die Dienstadresse in den Einstellungen wurde nicht verwendet: Sie ist keine Webadresse mit einem Host.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>Die Dienstadresse in den Einstellungen wurde nicht verwendet: Sie enthält einen Benutzernamen oder ein Passwort.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>Die Dienstadresse in den Einstellungen wurde nicht verwendet: Sie beginnt mit „%1“, verwendet wird aber nur https (http nur zu diesem Computer).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>Die Dienstadresse in den Einstellungen wurde nicht verwendet: http wird nur zur Adresse dieses Computers in Ziffern (127.0.0.1 oder ::1) verwendet, nicht zum Namen „%1“.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>Die Dienstadresse in den Einstellungen wurde nicht verwendet: http wird nur zu diesem Computer (127.0.0.1 oder ::1) verwendet, und %1 ist ein anderer.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Lizenzvereinbarung</translation>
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
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Deinstallieren</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Anleitungen</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Deinstallation fehlgeschlagen</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>Deinstallation fehlgeschlagen. Fehler: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>%1 konnte nicht geöffnet werden (Fehler %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>das Installationsprogramm konnte nicht entpackt werden</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>das Archiv ist nicht lesbar oder enthält einen Eintrag, der nicht entpackt werden darf</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>ein Eintrag des Archivs passt nicht zu seiner Prüfsumme</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>das Archiv kann nicht entpackt werden (Status %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>das Archiv enthält keine Anwendung</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>das Disk-Image konnte nicht eingebunden werden oder enthält kein Paket</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>der Typ des Installationsprogramms wird nicht erkannt</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>das Paketinstallationsprogramm %1 ist nicht verfügbar</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>das Paket %1 enthält kein Programm</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>%1 konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>das Deinstallationsprogramm %1 fehlt</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>das Deinstallationsprogramm endete nicht innerhalb von %1 s und wurde beendet</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>das Installationsprogramm endete nicht innerhalb von %1 s und wurde beendet</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>das Deinstallationsprogramm wurde durch Signal %1 beendet</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>das Installationsprogramm wurde durch Signal %1 beendet</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>das Deinstallationsprogramm endete mit Status %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>das Installationsprogramm endete mit Status %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>das Deinstallationsprogramm endete mit Status %1: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>das Installationsprogramm endete mit Status %1: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>die Adresse %1 des Installationsprogramms wird nicht angenommen</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>der Download schlug %1-mal fehl (HTTP-Status %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>der Server hat kein Installationsprogramm unter %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>das Installationsprogramm ist größer als angekündigt: Es hat seine Grenze von %1 Bytes überschritten</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>das Installationsprogramm konnte nicht in %1 gespeichert werden</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>das Installationsprogramm, das die MD5-Prüfung nicht bestand, konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>die MD5 %1 des Installationsprogramms ist nicht die des Katalogs (%2), nach %3 Downloads</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>das Produkt wurde nicht innerhalb von %1 s beendet</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>das Installationsprogramm endete, ohne das Produkt zu installieren</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>installiert ist weiterhin Build %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>das Deinstallationsprogramm %1 fehlt; entfernen Sie %2, um das Produkt unter „Verfügbar“ erneut zu installieren</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>das Produkt liegt weiterhin unter %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>das Speicherkontingent ist aufgebraucht</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>das Dateisystem ist schreibgeschützt</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>die Datei ist größer, als das System erlaubt</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>der Download schlug %1-mal fehl</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>der Dienst hat %1 s lang keine Daten gesendet</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>der Hostname des Dienstes konnte nicht aufgelöst werden</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>der Dienst hat die Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>es gibt keine Route zum Dienst</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>die Verbindung zum Dienst wurde zurückgesetzt</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>der Dienst hat die Verbindung ohne Antwort geschlossen</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>der Dienst hat die Verbindung geschlossen, bevor die ganze Antwort angekommen war</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>keine Verbindung zum Dienst innerhalb von %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>die sichere Verbindung (TLS-Handshake) wurde nicht innerhalb von %1 s hergestellt</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>die sichere Verbindung (TLS-Handshake) ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>der Dienst hat nicht innerhalb von %1 s geantwortet</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>die Antwort des Dienstes war nicht innerhalb von %1 s vollständig</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>die Antwort war größer als erlaubt</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>das Archiv enthält zwei Einträge mit demselben Namen</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>der Dienst hat das Installationsprogramm an eine andere Adresse verwiesen; Weiterleitungen werden nicht befolgt (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>der Dienst hat eine leere Antwort gesendet</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>der Dienst hat mit einem Fehler geantwortet (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>der Ordner existiert nicht</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>Systemfehler %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>dem Zertifikat des Dienstes wird nicht vertraut (bitten Sie Ihren Administrator, der ausstellenden Stelle zu vertrauen)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>das Zertifikat des Dienstes gilt für einen anderen Hostnamen (prüfen Sie die Adresse des Dienstes oder wenden Sie sich an dessen Administrator)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>das Zertifikat des Dienstes ist abgelaufen (prüfen Sie Datum und Uhrzeit dieses Computers)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>das Zertifikat des Dienstes ist noch nicht gültig (prüfen Sie Datum und Uhrzeit dieses Computers)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>die für diesen Computer festgelegten vertrauenswürdigen Zertifikate konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>der Dienst hat eine fehlerhafte Antwort gesendet</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>die Kopfzeilen der Antwort des Dienstes waren zu groß</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>die Übertragung ist fehlgeschlagen (Fehler %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>die letzte Zeile der Fehlerausgabe des Installationsprogramms: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>der Dienst hat in %2 s nur %1 Bytes gesendet</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>das Installationsprogramm im Archiv ist für %1, nicht für %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>die Info.plist des Installationsprogramms lässt sich nicht innerhalb von %1 Bytes lesen</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>das Deinstallationsprogramm wurde nicht gestartet: sein Eintrag in %1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>das Installationsprogramm wurde nicht gestartet: sein Eintrag in %1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>der Dateiname ist zu lang</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Vorbereitung...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>Überprüfung...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Installation...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>Abbrechen bestätigen</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>Die Anwendung läuft noch und lässt sich nicht beenden.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>Installation fehlgeschlagen. Fehler: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>Download %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Download...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Warten...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Download fehlgeschlagen. Neuer Versuch...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>Möchten Sie den Download von %1 wirklich abbrechen?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>Der Download von %1 war bereits abgeschlossen und wurde daher nicht abgebrochen: Die Installation läuft weiter.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>Der Download von %1 war bereits abgeschlossen und wurde daher nicht abgebrochen: Die Installation ist beendet.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>Nicht mehr installiert.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>Nicht mehr installiert: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>Wartet auf einen anderen Download.</translation>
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
        <translation>Velm Application Manager öffnen</translation>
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
        <translation>Neu laden</translation>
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
    <message>
        <source>MainWindow</source>
        <translation>Hauptfenster</translation>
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
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Es konnte kein Webbrowser geöffnet werden. Die Hilfe finden Sie unter dieser Adresse:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Mein Konto</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>Die Sprache konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>Der Dienst hat nicht rechtzeitig geantwortet. Neuer Versuch...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>Der Dienst hat einen Katalog größer als %1 MiB gesendet; er wurde nicht übernommen. Neuer Versuch...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>Der Dienst hat einen Katalog gesendet, der nicht gelesen werden konnte. Neuer Versuch...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>Der Katalog konnte nicht geladen werden: %1. Neuer Versuch...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>%1 wird deinstalliert</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>%1 wird aktualisiert</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>%1 wird installiert</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Velm Application Manager beenden</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>Der Dienst hat mit einem Fehler geantwortet (HTTP %1). Neuer Versuch...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: läuft nach dem Beenden allein zu Ende</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: wird beim Beenden abgebrochen und beginnt von vorn, wenn Sie es erneut anstoßen</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Noch in Arbeit:
%1

Trotzdem beenden?</translation>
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
        <translation>Neu laden</translation>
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
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Titel hier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Für iOS/iPadOS laden</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Für Android laden</translation>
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
    <message>
        <source>Trouble signing-in?</source>
        <translation>Probleme beim Anmelden?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>Keine Internetverbindung?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Textfeld</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Helfen Sie, Velm-Produkte zu verbessern</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Falsches Passwort. Bitte überprüfen Sie Ihre Benutzer-ID und Ihr Passwort (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>Keine Verbindung zum Internet möglich. Bitte prüfen Sie die Verbindung und versuchen Sie es erneut. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Unbekannter Rückgabecode %1. Bitte wenden Sie sich an den Support. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>Der Anmeldedienst hat nicht rechtzeitig geantwortet. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>Der Anmeldedienst hat eine Antwort größer als %1 KiB gesendet; sie wurde nicht übernommen. Bitte wenden Sie sich an den Support. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>Der Anmeldedienst hat eine Antwort gesendet, die nicht gelesen werden konnte. Bitte wenden Sie sich an den Support. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>Die Anmeldung ist fehlgeschlagen: %1. Bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Update verfügbar 18.0  •  Neuerungen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Update verfügbar %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Neuerungen&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Diese Versionshinweise wurden gekürzt: Nur die ersten %1 Zeichen werden angezeigt.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>Das Betriebssystem erfüllt nicht die Mindestanforderungen.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>Der Grafikspeicher (VRAM) erfüllt nicht die Mindestanforderungen.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Systemanforderungen</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>Möchten Sie installieren?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>Der Ordner %1 kann nicht beschrieben werden: sein Dateisystem ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>Der Ordner %1 kann nicht beschrieben werden: sein Datenträger ist voll.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>Der Ordner %1 kann nicht beschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Problem melden</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 wurde unerwartet beendet.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Möchten Sie einen Absturzbericht an Velm senden? Damit helfen Sie uns, Probleme zu erkennen und künftig zu beheben.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Ihr Name (optional)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>E-Mail-Adresse (optional)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Beschreiben Sie, was Sie kurz vor dem Absturz getan haben (optional)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Senden</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Hauptfenster</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>Diese Meldung nicht mehr anzeigen</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <translation>Formular</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>So geht&apos;s</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Vorschau des Filterstils</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Helfen Sie, Velm-Produkte zu verbessern</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Vielen Dank, dass Sie helfen, die Produkte von Velm zu verbessern</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Wir bei Velm arbeiten hart daran, die besten Produkte für unsere Kunden zu entwickeln.  Sie können uns dabei helfen, indem Sie anonyme Daten darüber teilen, wie Sie Ihre Software nutzen.  So erfahren wir, welche Funktionen Ihnen wichtig sind und wie wir Ihre Software einfacher bedienbar machen können.  Es werden keine persönlichen Daten erfasst, und Sie werden nicht kontaktiert.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>Weitere Informationen</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>Nicht teilnehmen</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>Teilnehmen</translation>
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
        <translation>Es konnte kein Webbrowser geöffnet werden. Die Seite finden Sie unter dieser Adresse:</translation>
    </message>
</context>
</TS>
