<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installeren</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Afmelden...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>Het serviceadres in de instellingen is niet gebruikt: het is geen webadres met een host.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>Het serviceadres in de instellingen is niet gebruikt: het bevat een gebruikersnaam of wachtwoord.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>Het serviceadres in de instellingen is niet gebruikt: het begint met &apos;%1&apos;, en alleen https wordt geaccepteerd (http alleen naar deze computer).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>Het serviceadres in de instellingen is niet gebruikt: http wordt alleen geaccepteerd naar het adres van deze computer in cijfers (127.0.0.1 of ::1), niet naar de naam &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>Het serviceadres in de instellingen is niet gebruikt: http wordt alleen geaccepteerd naar deze computer (127.0.0.1 of ::1), en %1 is een andere computer.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Licentieovereenkomst</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accepteren</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Weigeren</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Openen</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Instellingen openen</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Verwijderen</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Handleidingen</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Verwijderen mislukt</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>Verwijderen mislukt. Fout: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>%1 kon niet worden geopend (fout %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>het installatieprogramma kon niet worden uitgepakt</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>het archief is onleesbaar of bevat een item dat niet mag worden uitgepakt</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>een item van het archief komt niet overeen met zijn controlesom</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>het archief kan niet worden uitgepakt (status %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>het archief bevat geen toepassing</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>de schijfkopie kon niet worden gekoppeld of bevat geen pakket</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>het type installatieprogramma wordt niet herkend</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>het pakketinstallatieprogramma %1 is niet beschikbaar</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>de bundel %1 bevat geen programma</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>%1 kon niet worden gestart</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>het verwijderprogramma %1 ontbreekt</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>het verwijderprogramma eindigde niet binnen %1 s en is gestopt</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>het installatieprogramma eindigde niet binnen %1 s en is gestopt</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>het verwijderprogramma is beëindigd door signaal %1</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>het installatieprogramma is beëindigd door signaal %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>het verwijderprogramma eindigde met status %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>het installatieprogramma eindigde met status %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>het verwijderprogramma eindigde met status %1: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>het installatieprogramma eindigde met status %1: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>het adres %1 van het installatieprogramma wordt niet aanvaard</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>de download is %1 keer mislukt (HTTP-status %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>de server heeft geen installatieprogramma op %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>het installatieprogramma is groter dan aangekondigd: het overschreed zijn limiet van %1 bytes</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>het installatieprogramma kon niet worden opgeslagen in %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>het installatieprogramma dat de MD5-controle niet doorstond, kon niet worden verwijderd</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>de MD5 %1 van het installatieprogramma is niet die van de catalogus (%2), na %3 downloads</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>het product is niet binnen %1 s afgesloten</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>het installatieprogramma eindigde zonder het product te installeren</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>de geïnstalleerde build is nog steeds %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>het verwijderprogramma %1 ontbreekt; verwijder %2 om het product opnieuw te installeren via Beschikbaar</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>het product staat nog steeds in %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>de schijf is vol</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>het schijfquotum is op</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>het bestandssysteem is alleen-lezen</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>toegang geweigerd</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>het bestand is groter dan het systeem toestaat</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>de download is %1 keer mislukt</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>de service stuurde %1 s lang geen gegevens</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>de hostnaam van de service kon niet worden opgezocht</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>de service weigerde de verbinding</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>er is geen route naar de service</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>de verbinding met de service is verbroken</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>de service sloot de verbinding zonder antwoord</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>de service sloot de verbinding voordat het hele antwoord binnen was</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>geen verbinding met de service binnen %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>de beveiligde verbinding (TLS-handshake) was niet binnen %1 s klaar</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>de beveiligde verbinding (TLS-handshake) is mislukt</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>de service antwoordde niet binnen %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>het antwoord van de service was niet binnen %1 s compleet</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>het antwoord was groter dan toegestaan</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>het archief bevat twee items met dezelfde naam</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>de service stuurde het installatieprogramma door naar elders; omleidingen worden niet gevolgd (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>de service stuurde een leeg antwoord</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>de service antwoordde met een fout (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>de map bestaat niet</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>systeemfout %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>het certificaat van de service wordt niet vertrouwd (vraag uw beheerder de uitgevende instantie te vertrouwen)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>het certificaat van de service is voor een andere hostnaam (controleer het adres van de service of vraag de beheerder ervan)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>het certificaat van de service is verlopen (controleer de datum en tijd van deze computer)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>het certificaat van de service is nog niet geldig (controleer de datum en tijd van deze computer)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>de te vertrouwen certificaten die voor deze computer zijn ingesteld, konden niet worden gelezen</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>de service stuurde een onjuist opgebouwd antwoord</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>de headers van het antwoord van de service waren te groot</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>de overdracht is mislukt (fout %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>laatste regel van de foutuitvoer van het installatieprogramma: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>de service stuurde slechts %1 bytes in %2 s</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>het installatieprogramma in het archief is voor %1, niet voor %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>de Info.plist van het installatieprogramma kan niet binnen %1 bytes worden gelezen</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>het verwijderprogramma is niet gestart: de registratie ervan in %1 kon niet worden geschreven</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>het installatieprogramma is niet gestart: de registratie ervan in %1 kon niet worden geschreven</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>de bestandsnaam is te lang</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Opnieuw</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Voorbereiden...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>Controleren...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Installeren...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>Annuleren bevestigen</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>De toepassing is nog actief en wordt niet afgesloten.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>Installatie mislukt. Fout: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>Downloaden %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Downloaden...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Wachten...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Downloaden mislukt. Opnieuw proberen...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>Weet u zeker dat u de download van %1 wilt annuleren?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>De download van %1 was al voltooid en is dus niet geannuleerd: de installatie gaat door.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>De download van %1 was al voltooid en is dus niet geannuleerd: de installatie is beëindigd.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installeren</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>Niet meer geïnstalleerd.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>Niet meer geïnstalleerd: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>Wacht op een andere download.</translation>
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
        <translation>Velm Application Manager openen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Instellingen openen</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Helpwebpagina openen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Geen verbinding met internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Laden...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Geïnstalleerde producten controleren</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Niet verbonden</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>U lijkt geen verbinding met internet te hebben.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Welkom %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Mijn account...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Afmelden</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Afmelden bevestigen</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Weet u zeker dat u zich wilt afmelden?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>De taalwijziging wordt pas van kracht nadat de toepassing opnieuw is gestart.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>De service is niet bereikbaar (HTTP %1). Opnieuw proberen...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>De service is niet bereikbaar. Opnieuw proberen...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Hoofdvenster</translation>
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
        <translation>Help</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Er kon geen webbrowser worden geopend. De help staat op dit adres:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Mijn account</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Taal</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>De taal kon niet worden opgeslagen.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>De dienst antwoordde niet op tijd. Opnieuw proberen...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>De dienst stuurde een catalogus groter dan %1 MiB; die is niet aangenomen. Opnieuw proberen...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>De dienst stuurde een catalogus die niet gelezen kon worden. Opnieuw proberen...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>De catalogus kon niet worden geladen: %1. Opnieuw proberen...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>%1 wordt verwijderd</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>%1 wordt bijgewerkt</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>%1 wordt geïnstalleerd</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Velm Application Manager afsluiten</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>De service antwoordde met een fout (HTTP %1). Opnieuw proberen...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: werkt na het afsluiten zelf af</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: stopt bij het afsluiten en begint opnieuw wanneer u het weer vraagt</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Nog bezig:
%1

Toch afsluiten?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bewerken</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Taal</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Vastlopen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Afmelden...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Afsluiten</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Knippen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopiëren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Plakken</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Engels</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Duits</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spaans</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Frans</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiaans</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Nederlands</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portugees</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japans</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Koreaans</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinees</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Titel hier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Downloaden voor iOS/iPadOS</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Downloaden voor Android</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Laden...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Geïnstalleerd</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Beschikbaar</translation>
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
        <translation>De aanmeldservice is niet gevonden (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Aanmelden</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>E-mailadres</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Wachtwoord</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Aanmelden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>Problemen met aanmelden?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>Geen internetverbinding?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Tekstlabel</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Help Velm-producten te verbeteren</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Onjuist wachtwoord. Controleer uw gebruikers-ID en wachtwoord (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>Kan geen verbinding maken met internet. Controleer de verbinding en probeer het opnieuw. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Onbekende retourcode %1. Neem contact op met ondersteuning. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>De aanmelddienst antwoordde niet op tijd. Probeer het opnieuw.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>De aanmelddienst stuurde een antwoord groter dan %1 KiB; dat is niet aangenomen. Neem contact op met de ondersteuning. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>De aanmelddienst stuurde een antwoord dat niet gelezen kon worden. Neem contact op met de ondersteuning. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>Aanmelden is mislukt: %1. Probeer het opnieuw.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Update beschikbaar 18.0  •  Wat is er nieuw</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Bijwerken</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Update beschikbaar %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Wat is er nieuw&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Deze release-opmerkingen zijn ingekort: alleen de eerste %1 tekens worden getoond.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>Het besturingssysteem voldoet niet aan de minimale vereisten.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>Het videogeheugen (VRAM) voldoet niet aan de minimale vereisten.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Systeemvereisten</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>Wilt u installeren?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>Er kan niet naar de map %1 worden geschreven: het bestandssysteem is alleen-lezen.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>Er kan niet naar de map %1 worden geschreven: de schijf is vol.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>Er kan niet naar de map %1 worden geschreven: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Een probleem melden</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 is onverwacht gestopt.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Wilt u een crashrapport naar Velm sturen? Zo kunnen we problemen opsporen en in de toekomst oplossen.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Uw naam (optioneel)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>E-mailadres (optioneel)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Vertel ons wat u deed vlak voor de crash (optioneel)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Verzenden</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>Formulier</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Hoofdvenster</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>Dit bericht niet meer weergeven</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Voortgang</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Laden...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuleren</translation>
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
        <translation>Formulier</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>Ontdek hoe</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Voorbeeld van filterstijl</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Help Velm-producten te verbeteren</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Bedankt dat u helpt de producten van Velm te verbeteren</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Bij Velm werken we hard aan de beste producten voor onze klanten.  U kunt ons helpen betere producten te maken door anonieme gegevens te delen over hoe u uw software gebruikt.  Zo leren we welke functies voor u belangrijk zijn en hoe we uw software gebruiksvriendelijker kunnen maken.  Er worden geen persoonlijke gegevens verzameld en er wordt geen contact met u opgenomen.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>Meer informatie</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>Niet deelnemen</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>Deelnemen</translation>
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
        <translation>Er kon geen webbrowser worden geopend. De pagina staat op dit adres:</translation>
    </message>
</context>
</TS>
