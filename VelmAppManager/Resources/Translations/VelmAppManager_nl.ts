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
        <source>Are you sure you want to cancel?</source>
        <translation>Weet u zeker dat u wilt annuleren?</translation>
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
