<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installa</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Disconnessione...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>L&apos;indirizzo del servizio nelle impostazioni non è stato usato: non è un indirizzo web con un host.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>L&apos;indirizzo del servizio nelle impostazioni non è stato usato: contiene un nome utente o una password.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>L&apos;indirizzo del servizio nelle impostazioni non è stato usato: inizia con «%1», e si accetta solo https (http solo verso questo computer).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>L&apos;indirizzo del servizio nelle impostazioni non è stato usato: http si accetta solo verso l&apos;indirizzo di questo computer scritto in cifre (127.0.0.1 o ::1), non verso il nome «%1».</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>L&apos;indirizzo del servizio nelle impostazioni non è stato usato: http si accetta solo verso questo computer (127.0.0.1 o ::1), e %1 è un altro computer.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Contratto di licenza</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accetta</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Rifiuta</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Apri le impostazioni</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Disinstalla</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Tutorial</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Disinstallazione non riuscita</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>Disinstallazione non riuscita. Errore: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>Impossibile aprire %1 (errore %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>non è stato possibile decomprimere il programma di installazione</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>l’archivio non è leggibile o contiene una voce che non può essere decompressa</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>una voce dell’archivio non corrisponde al suo checksum</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>l’archivio non può essere decompresso (stato %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>l’archivio non contiene alcuna applicazione</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>non è stato possibile montare l’immagine disco, oppure non contiene alcun pacchetto</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>il tipo del programma di installazione non è riconosciuto</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>il programma di installazione dei pacchetti %1 non è disponibile</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>il pacchetto %1 non contiene alcun programma</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>non è stato possibile avviare %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>manca il programma di disinstallazione %1</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>il programma di disinstallazione non è terminato entro %1 s ed è stato fermato</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>il programma di installazione non è terminato entro %1 s ed è stato fermato</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>il programma di disinstallazione è stato terminato dal segnale %1</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>il programma di installazione è stato terminato dal segnale %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>il programma di disinstallazione è terminato con lo stato %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>il programma di installazione è terminato con lo stato %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>il programma di disinstallazione è terminato con lo stato %1: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>il programma di installazione è terminato con lo stato %1: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>l’indirizzo %1 del programma di installazione non è accettato</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>il download non è riuscito %1 volte (stato HTTP %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>il server non ha alcun programma di installazione in %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>il programma di installazione è più grande del previsto: ha superato il suo limite di %1 byte</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>non è stato possibile salvare il programma di installazione in %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>non è stato possibile rimuovere il programma di installazione che non ha superato il controllo MD5</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>l’MD5 %1 del programma di installazione non è quello del catalogo (%2), dopo %3 download</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>il prodotto non si è chiuso entro %1 s</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>il programma di installazione è terminato senza installare il prodotto</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>la build installata è ancora %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>manca il programma di disinstallazione %1; rimuovi %2 per installare di nuovo il prodotto da Disponibile</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>il prodotto è ancora in %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>il disco è pieno</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>la quota del disco è esaurita</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>il file system è di sola lettura</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permesso negato</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>il file è più grande di quanto il sistema consenta</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>il download non è riuscito %1 volte</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>il servizio non ha inviato dati per %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>impossibile risolvere il nome host del servizio</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>il servizio ha rifiutato la connessione</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>non esiste un percorso verso il servizio</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>la connessione al servizio è stata reimpostata</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>il servizio ha chiuso la connessione senza rispondere</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>il servizio ha chiuso la connessione prima che arrivasse l&apos;intera risposta</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>nessuna connessione al servizio entro %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>la connessione sicura (handshake TLS) non si è conclusa entro %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>la connessione sicura (handshake TLS) non è riuscita</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>il servizio non ha risposto entro %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>la risposta del servizio non si è conclusa entro %1 s</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>la risposta era più grande del consentito</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>l&apos;archivio contiene due voci con lo stesso nome</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>il servizio ha inviato il programma di installazione altrove; i reindirizzamenti non vengono seguiti (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>il servizio ha inviato una risposta vuota</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>il servizio ha risposto con un errore (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>la cartella non esiste</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>errore di sistema %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>il certificato del servizio non è attendibile (chiedere all&apos;amministratore di considerare attendibile l&apos;autorità che lo ha emesso)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>il certificato del servizio è per un altro nome host (verificare l&apos;indirizzo del servizio o rivolgersi al suo amministratore)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>il certificato del servizio è scaduto (verificare la data e l&apos;ora di questo computer)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>il certificato del servizio non è ancora valido (verificare la data e l&apos;ora di questo computer)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>impossibile leggere i certificati attendibili impostati per questo computer</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>il servizio ha inviato una risposta non valida</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>le intestazioni della risposta del servizio erano troppo grandi</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>il trasferimento non è riuscito (errore %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>ultima riga dell&apos;output di errore del programma di installazione: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>il servizio ha inviato solo %1 byte in %2 s</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>il programma di installazione nell’archivio è per %1, non per %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>il file Info.plist del programma di installazione non può essere letto entro %1 byte</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>il programma di disinstallazione non è stato avviato: non è stato possibile scrivere la sua registrazione in %1</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>il programma di installazione non è stato avviato: non è stato possibile scrivere la sua registrazione in %1</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>il nome del file è troppo lungo</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Preparazione...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>Verifica...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Installazione...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>Conferma annullamento</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>L&apos;applicazione è ancora in esecuzione e non si chiude.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>Installazione non riuscita. Errore: %1</translation>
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
        <translation>In attesa...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Download non riuscito. Nuovo tentativo...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>Annullare davvero il download di %1?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>Il download di %1 era già terminato, quindi non è stato annullato: l&apos;installazione prosegue.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>Il download di %1 era già terminato, quindi non è stato annullato: l&apos;installazione è terminata.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installa</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>Non più installato.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>Non più installato: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>In attesa di un altro download.</translation>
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
        <translation>Apri Velm Application Manager</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Apri le impostazioni</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Apri la pagina web della guida</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Ricarica</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Nessuna connessione a Internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Verifica dei prodotti installati</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Non connesso</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Sembra che tu non sia connesso a Internet.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Benvenuto %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Il mio account...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Disconnetti</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Conferma disconnessione</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Vuoi davvero disconnetterti?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>La modifica della lingua avrà effetto solo al riavvio dell&apos;applicazione.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Impossibile raggiungere il servizio (HTTP %1). Nuovo tentativo...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Impossibile raggiungere il servizio. Nuovo tentativo...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Finestra principale</translation>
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
        <translation>Guida</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Impossibile aprire un browser web. La guida si trova a questo indirizzo:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Il mio account</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>Non è stato possibile salvare la lingua.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>Il servizio non ha risposto in tempo. Nuovo tentativo...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>Il servizio ha inviato un catalogo più grande di %1 MiB, che non è stato accettato. Nuovo tentativo...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>Il servizio ha inviato un catalogo che non è stato possibile leggere. Nuovo tentativo...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>Impossibile caricare il catalogo: %1. Nuovo tentativo...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>Disinstallazione di %1</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>Aggiornamento di %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>Installazione di %1</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Esci da Velm Application Manager</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>Il servizio ha risposto con un errore (HTTP %1). Nuovo tentativo...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: termina da solo dopo l&apos;uscita</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: si interrompe all&apos;uscita e ricomincia da capo quando lo richiedi</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Ancora in corso:
%1

Uscire comunque?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Arresto anomalo</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Ricarica</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Disconnetti...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Taglia</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copia</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Incolla</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Inglese</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Tedesco</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spagnolo</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francese</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Olandese</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portoghese</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Giapponese</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Coreano</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russo</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Cinese</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Titolo qui</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Scarica per iOS/iPadOS</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Scarica per Android</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Installato</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponibile</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Aggiornamenti</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>Servizio di accesso non trovato (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Indirizzo email</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>Problemi di accesso?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>Nessuna connessione Internet?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Etichetta di testo</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Aiuta a migliorare i prodotti Velm</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Password errata. Controlla l&apos;ID utente e la password (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>Impossibile connettersi a Internet. Controlla la connessione e riprova. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Codice di ritorno sconosciuto %1. Contatta l&apos;assistenza. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>Il servizio di accesso non ha risposto in tempo. Riprova.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>Il servizio di accesso ha inviato una risposta più grande di %1 KiB, che non è stata accettata. Contatta l&apos;assistenza. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>Il servizio di accesso ha inviato una risposta che non è stato possibile leggere. Contatta l&apos;assistenza. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>Accesso non riuscito: %1. Riprova.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Aggiornamento disponibile 18.0  •  Novità</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Aggiornamento disponibile %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Novità&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Queste note di rilascio sono state troncate: vengono mostrati solo i primi %1 caratteri.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>Il sistema operativo non soddisfa i requisiti minimi.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>La memoria video (VRAM) non soddisfa i requisiti minimi.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Requisiti di sistema</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>Vuoi procedere con l&apos;installazione?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>Impossibile scrivere nella cartella %1: il suo file system è di sola lettura.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>Impossibile scrivere nella cartella %1: il suo disco è pieno.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>Impossibile scrivere nella cartella %1: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Segnala un problema</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 è stato chiuso in modo imprevisto.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Vuoi inviare una segnalazione di arresto anomalo a Velm? Ci aiuterà a individuare i problemi per poterli correggere in futuro.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Il tuo nome (facoltativo)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>Indirizzo email (facoltativo)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Descrivi cosa stavi facendo subito prima dell&apos;arresto anomalo (facoltativo)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Invia</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>Modulo</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Finestra principale</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>Non mostrare più questo messaggio</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Avanzamento</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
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
        <translation>Modulo</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etichetta</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>Scopri come</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Anteprima dello stile del filtro</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Aiuta a migliorare i prodotti Velm</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Grazie per l&apos;aiuto a migliorare i prodotti Velm</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>In Velm lavoriamo duramente per creare i prodotti migliori per i nostri clienti.  Puoi aiutarci a migliorarli condividendo dati anonimi sul modo in cui usi il software.  Questo ci aiuta a capire quali funzioni sono importanti per te e come rendere il software più facile da usare.  Non vengono raccolte informazioni personali e non verrai contattato.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>Ulteriori informazioni</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>Non partecipare</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>Partecipa</translation>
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
        <translation>Impossibile aprire un browser web. La pagina si trova a questo indirizzo:</translation>
    </message>
</context>
</TS>
