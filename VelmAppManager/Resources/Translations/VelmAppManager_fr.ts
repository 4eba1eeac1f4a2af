<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Étiquette</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>L&apos;adresse du service indiquée dans les réglages n&apos;a pas été utilisée&#xa0;: ce n&apos;est pas une adresse web avec un nom d&apos;hôte.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>L&apos;adresse du service indiquée dans les réglages n&apos;a pas été utilisée&#xa0;: elle contient un nom d&apos;utilisateur ou un mot de passe.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>L&apos;adresse du service indiquée dans les réglages n&apos;a pas été utilisée&#xa0;: elle commence par «&#xa0;%1&#xa0;», et seul https est accepté (http uniquement vers cet ordinateur).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>L&apos;adresse du service indiquée dans les réglages n&apos;a pas été utilisée&#xa0;: http n&apos;est accepté que vers l&apos;adresse de cet ordinateur écrite en chiffres (127.0.0.1 ou&#xa0;::1), pas vers le nom «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>L&apos;adresse du service indiquée dans les réglages n&apos;a pas été utilisée&#xa0;: http n&apos;est accepté que vers cet ordinateur (127.0.0.1 ou&#xa0;::1), et %1 en est un autre.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Étiquette</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Contrat de licence</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accepter</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Refuser</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Étiquette</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Ouvrir les réglages</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Désinstaller</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Tutoriels</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Échec de la désinstallation</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>Échec de la désinstallation. Erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>Impossible d&apos;ouvrir %1 (erreur %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>le programme d’installation n’a pas pu être décompressé</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>l’archive est illisible ou contient une entrée qui ne peut pas être décompressée</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>une entrée de l’archive ne correspond pas à sa somme de contrôle</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>l’archive ne peut pas être décompressée (état %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>l’archive ne contient aucune application</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>l’image disque n’a pas pu être montée, ou ne contient aucun paquet</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>le type du programme d’installation n’est pas reconnu</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>le programme d’installation de paquets %1 n’est pas disponible</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>le paquet %1 ne contient aucun programme</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>%1 n’a pas pu être lancé</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>le programme de désinstallation %1 est introuvable</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>le programme de désinstallation ne s’est pas terminé en %1 s et a été arrêté</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>le programme d’installation ne s’est pas terminé en %1 s et a été arrêté</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>le programme de désinstallation a été arrêté par le signal %1</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>le programme d’installation a été arrêté par le signal %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>le programme de désinstallation s’est terminé avec l’état %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>le programme d’installation s’est terminé avec l’état %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>le programme de désinstallation s’est terminé avec l’état %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>le programme d’installation s’est terminé avec l’état %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>l’adresse %1 du programme d’installation n’est pas acceptée</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>le téléchargement a échoué %1 fois (état HTTP %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>le serveur n’a aucun programme d’installation à l’adresse %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>le programme d’installation est plus gros qu’annoncé&#xa0;: il a dépassé sa limite de %1 octets</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>le programme d’installation n’a pas pu être enregistré dans %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>le programme d’installation qui a échoué au contrôle MD5 n’a pas pu être supprimé</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>le MD5 %1 du programme d’installation n’est pas celui du catalogue (%2), après %3 téléchargements</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>le produit ne s’est pas fermé en %1 s</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>le programme d’installation s’est terminé sans installer le produit</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>la version installée est toujours %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>le programme de désinstallation %1 est introuvable&#xa0;; supprimez %2 pour réinstaller le produit depuis Disponible</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>le produit se trouve toujours dans %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>le disque est plein</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>le quota du disque est épuisé</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>le système de fichiers est en lecture seule</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permission refusée</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>le fichier est plus gros que ce que le système autorise</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>le téléchargement a échoué %1 fois</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>le service n&apos;a envoyé aucune donnée pendant %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>le nom d&apos;hôte du service n&apos;a pas pu être résolu</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>le service a refusé la connexion</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>aucune route ne mène au service</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>la connexion au service a été réinitialisée</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>le service a fermé la connexion sans répondre</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>le service a fermé la connexion avant que toute la réponse soit arrivée</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>aucune connexion au service en %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>la connexion sécurisée (négociation TLS) ne s&apos;est pas achevée en %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>la connexion sécurisée (négociation TLS) a échoué</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>le service n&apos;a pas répondu en %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>la réponse du service ne s&apos;est pas terminée en %1 s</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>la réponse dépassait la taille permise</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>l&apos;archive contient deux entrées du même nom</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>le service a envoyé le programme d&apos;installation ailleurs&#xa0;; les redirections ne sont pas suivies (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>le service a envoyé une réponse vide</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>le service a répondu par une erreur (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>le dossier n&apos;existe pas</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>erreur système %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>le certificat du service n&apos;est pas approuvé (demandez à votre administrateur d&apos;approuver l&apos;autorité qui l&apos;a émis)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>le certificat du service est destiné à un autre nom d&apos;hôte (vérifiez l&apos;adresse du service ou contactez son administrateur)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>le certificat du service a expiré (vérifiez la date et l&apos;heure de cet ordinateur)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>le certificat du service n&apos;est pas encore valide (vérifiez la date et l&apos;heure de cet ordinateur)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>les certificats à approuver définis pour cet ordinateur n&apos;ont pas pu être lus</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>le service a envoyé une réponse mal formée</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>les en-têtes de la réponse du service étaient trop volumineux</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>le transfert a échoué (erreur %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>dernière ligne de la sortie d’erreur du programme d’installation&#xa0;: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>le service n&apos;a envoyé que %1 octets en %2 s</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>le programme d’installation de l’archive est destiné à %1, et non à %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>le fichier Info.plist du programme d&apos;installation ne peut pas être lu en %1 octets</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>le programme de désinstallation n’a pas été lancé&#xa0;: son enregistrement dans %1 n’a pas pu être écrit</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>le programme d’installation n’a pas été lancé&#xa0;: son enregistrement dans %1 n’a pas pu être écrit</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>le nom du fichier est trop long</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Préparation...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>Vérification...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Installation...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>Confirmer l&apos;annulation</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>L&apos;application est toujours en cours d&apos;exécution et ne se ferme pas.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>Échec de l&apos;installation. Erreur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>Téléchargement %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Téléchargement...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>En attente...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Échec du téléchargement. Nouvelle tentative...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>Voulez-vous vraiment annuler le téléchargement de %1&#xa0;?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>Le téléchargement de %1 était déjà terminé et n&apos;a donc pas été annulé&#xa0;: l&apos;installation se poursuit.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>Le téléchargement de %1 était déjà terminé et n&apos;a donc pas été annulé&#xa0;: l&apos;installation est terminée.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>N&apos;est plus installé.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>N&apos;est plus installé&#xa0;: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>En attente d’un autre téléchargement.</translation>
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
        <translation>Ouvrir Velm Application Manager</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Ouvrir les réglages</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Ouvrir la page Web d&apos;aide</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Pas de connexion à Internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Vérification des produits installés</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Vous ne semblez pas être connecté à Internet.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Bienvenue %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Mon compte...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Confirmer la déconnexion</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Voulez-vous vraiment vous déconnecter&#xa0;?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>Le changement de langue ne prendra effet qu&apos;au redémarrage de l&apos;application.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Le service est inaccessible (HTTP %1). Nouvelle tentative...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Le service est inaccessible. Nouvelle tentative...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Fenêtre principale</translation>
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
        <translation>Aide</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Aucun navigateur web n&apos;a pu être ouvert. L&apos;aide se trouve à cette adresse&#xa0;:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Mon compte</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>La langue n&apos;a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>Le service n&apos;a pas répondu à temps. Nouvelle tentative...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>Le service a envoyé un catalogue de plus de %1 Mio, qui n&apos;a pas été pris. Nouvelle tentative...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>Le service a envoyé un catalogue illisible. Nouvelle tentative...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>Le catalogue n&apos;a pas pu être chargé&#xa0;: %1. Nouvelle tentative...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>Désinstallation de %1</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>Mise à jour de %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>Installation de %1</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Quitter Velm Application Manager</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>Le service a répondu par une erreur (HTTP %1). Nouvelle tentative...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1&#xa0;: se termine seul après la fermeture</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1&#xa0;: s’arrête à la fermeture et reprend depuis le début quand vous le redemandez</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Encore en cours&#xa0;:
%1

Quitter quand même&#xa0;?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Édition</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Plantage</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Anglais</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Espagnol</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Néerlandais</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portugais</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonais</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Coréen</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russe</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinois</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Titre ici</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Étiquette</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Obtenir pour iOS/iPadOS</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Obtenir pour Android</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Installé</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Mises à jour</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>Le service de connexion est introuvable (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Adresse e-mail</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>Problèmes de connexion&#xa0;?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>Pas de connexion Internet&#xa0;?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Étiquette de texte</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Aidez à améliorer les produits Velm</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Mot de passe incorrect. Vérifiez votre identifiant et votre mot de passe (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>Impossible de se connecter à Internet. Vérifiez la connexion et réessayez. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Code de retour inconnu %1. Veuillez contacter l&apos;assistance. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>Le service de connexion n&apos;a pas répondu à temps. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>Le service de connexion a envoyé une réponse de plus de %1 Kio, qui n&apos;a pas été prise. Veuillez contacter l&apos;assistance. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>Le service de connexion a envoyé une réponse illisible. Veuillez contacter l&apos;assistance. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>La connexion a échoué&#xa0;: %1. Veuillez réessayer.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Étiquette</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Mise à jour disponible 18.0  •  Nouveautés</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Mise à jour disponible %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Nouveautés&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Ces notes de version ont été tronquées&#xa0;: seuls leurs %1 premiers caractères sont affichés.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>Le système d&apos;exploitation ne répond pas à la configuration minimale requise.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>La mémoire vidéo (VRAM) ne répond pas à la configuration minimale requise.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Configuration requise</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>Voulez-vous installer&#xa0;?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>Impossible d&apos;écrire dans le dossier %1&#xa0;: son système de fichiers est en lecture seule.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>Impossible d&apos;écrire dans le dossier %1&#xa0;: son disque est plein.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>Impossible d&apos;écrire dans le dossier %1&#xa0;: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Signaler un problème</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 s&apos;est fermé de manière inattendue.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Voulez-vous envoyer un rapport de plantage à Velm&#xa0;? Cela nous aidera à identifier les problèmes afin de les corriger à l&apos;avenir.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Votre nom (facultatif)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>Adresse e-mail (facultatif)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Dites-nous ce que vous faisiez juste avant le plantage (facultatif)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Envoyer</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Fenêtre principale</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>Ne plus afficher ce message</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Étiquette</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>Découvrir comment</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Aperçu du style de filtre</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Aidez à améliorer les produits Velm</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Merci de nous aider à améliorer les produits Velm</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Chez Velm, nous travaillons dur pour créer les meilleurs produits pour nos clients.  Vous pouvez nous aider à améliorer nos produits en partageant des données anonymes sur la façon dont vous utilisez votre logiciel.  Cela nous permet de savoir quelles fonctions comptent pour vous et comment rendre votre logiciel plus facile à utiliser.  Aucune information personnelle n&apos;est collectée et vous ne serez pas contacté.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>En savoir plus</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>Ne pas participer</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>Participer</translation>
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
        <translation>Aucun navigateur web n&apos;a pu être ouvert. La page se trouve à cette adresse&#xa0;:</translation>
    </message>
</context>
</TS>
