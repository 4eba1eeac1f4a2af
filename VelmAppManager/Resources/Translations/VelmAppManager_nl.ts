<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Velm Toepassingsbeheer %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Velm Toepassingsbeheer %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Velm Toepassingsbeheer</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>Velm Toepassingsbeheer openen</translation>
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
        <translation>Helppagina openen</translation>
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
        <translation>U lijkt niet met internet verbonden te zijn.</translation>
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
        <source>Restart?</source>
        <translation>Opnieuw starten?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>De nieuwe taal wordt pas actief nadat de toepassing opnieuw is gestart.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>De dienst was niet bereikbaar (HTTP %1). Opnieuw proberen...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>De dienst was niet bereikbaar. Opnieuw proberen...</translation>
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
        <translation>Crash</translation>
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
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Afmelden...</translation>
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
</context>
</TS>
