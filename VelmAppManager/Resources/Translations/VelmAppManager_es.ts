<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Instalar</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Cerrando sesión...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>No se ha usado la dirección del servicio de la configuración: no es una dirección web con un host.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>No se ha usado la dirección del servicio de la configuración: contiene un nombre de usuario o una contraseña.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>No se ha usado la dirección del servicio de la configuración: empieza por «%1», y solo se acepta https (http solo hacia este ordenador).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>No se ha usado la dirección del servicio de la configuración: http solo se acepta hacia la dirección de este ordenador escrita en cifras (127.0.0.1 o ::1), no hacia el nombre «%1».</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>No se ha usado la dirección del servicio de la configuración: http solo se acepta hacia este ordenador (127.0.0.1 o ::1), y %1 es otro.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Contrato de licencia</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Rechazar</translation>
    </message>
</context>
<context>
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Abrir la configuración</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Desinstalar</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Tutoriales</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Error al desinstalar</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>No se pudo desinstalar. Error: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>No se pudo abrir %1 (error %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>no se pudo descomprimir el instalador</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>el archivo no se puede leer o contiene una entrada que no se puede descomprimir</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>una entrada del archivo no coincide con su suma de comprobación</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>el archivo no se puede descomprimir (estado %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>el archivo no contiene ninguna aplicación</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>no se pudo montar la imagen de disco, o no contiene ningún paquete</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>no se reconoce el tipo de instalador</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>el instalador de paquetes %1 no está disponible</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>el paquete %1 no contiene ningún programa</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>no se pudo iniciar %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>falta el desinstalador %1</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>el desinstalador no terminó en %1 s y se detuvo</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>el instalador no terminó en %1 s y se detuvo</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>el desinstalador terminó por la señal %1</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>el instalador terminó por la señal %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>el desinstalador terminó con el estado %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>el instalador terminó con el estado %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>el desinstalador terminó con el estado %1: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>el instalador terminó con el estado %1: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>no se acepta la dirección %1 del instalador</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>la descarga falló %1 veces (estado HTTP %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>el servidor no tiene ningún instalador en %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>el instalador es más grande de lo anunciado: superó su límite de %1 bytes</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>no se pudo guardar el instalador en %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>no se pudo eliminar el instalador que no superó la comprobación MD5</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>el MD5 %1 del instalador no es el del catálogo (%2), tras %3 descargas</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>el producto no se cerró en %1 s</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>el instalador terminó sin instalar el producto</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>la compilación instalada sigue siendo %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>falta el desinstalador %1; elimine %2 para volver a instalar el producto desde Disponible</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>el producto sigue en %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>el disco está lleno</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>se agotó la cuota de disco</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>el sistema de archivos es de solo lectura</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permiso denegado</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>el archivo es más grande de lo que permite el sistema</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>la descarga falló %1 veces</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>el servicio no envió datos durante %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>no se pudo resolver el nombre de host del servicio</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>el servicio rechazó la conexión</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>no hay ruta hacia el servicio</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>se restableció la conexión con el servicio</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>el servicio cerró la conexión sin responder</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>el servicio cerró la conexión antes de que llegara la respuesta completa</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>no hubo conexión con el servicio en %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>la conexión segura (negociación TLS) no terminó en %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>la conexión segura (negociación TLS) falló</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>el servicio no respondió en %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>la respuesta del servicio no terminó en %1 s</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>la respuesta era mayor de lo permitido</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>el archivo comprimido contiene dos entradas con el mismo nombre</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>el servicio envió el instalador a otra dirección; no se siguen las redirecciones (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>el servicio envió una respuesta vacía</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>el servicio respondió con un error (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>la carpeta no existe</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>error del sistema %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>el certificado del servicio no es de confianza (pida a su administrador que confíe en la autoridad que lo emitió)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>el certificado del servicio es para otro nombre de host (compruebe la dirección del servicio o consulte a su administrador)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>el certificado del servicio ha caducado (compruebe la fecha y la hora de este equipo)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>el certificado del servicio aún no es válido (compruebe la fecha y la hora de este equipo)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>no se pudieron leer los certificados de confianza configurados para este equipo</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>el servicio envió una respuesta mal formada</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>los encabezados de la respuesta del servicio eran demasiado grandes</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>la transferencia falló (error %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>la última línea de la salida de errores del instalador: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>el servicio solo envió %1 bytes en %2 s</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>el instalador del archivo es para %1, no para %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>el Info.plist del instalador no se puede leer en %1 bytes</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>el desinstalador no se inició: no se pudo escribir su registro en %1</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>el instalador no se inició: no se pudo escribir su registro en %1</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>el nombre del archivo es demasiado largo</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Preparando...</translation>
    </message>
    <message>
        <source>Verifying...</source>
        <translation>Verificando...</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>Instalando...</translation>
    </message>
    <message>
        <source>Confirm Cancel</source>
        <translation>Confirmar cancelación</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>La aplicación sigue en ejecución y no se cierra.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>No se pudo instalar. Error: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>Descargando %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Descargando...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Esperando...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Error en la descarga. Reintentando...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>¿Seguro que desea cancelar la descarga de %1?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>La descarga de %1 ya había terminado, por lo que no se canceló: la instalación continúa.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>La descarga de %1 ya había terminado, por lo que no se canceló: la instalación ha finalizado.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Instalar</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>Ya no está instalado.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>Ya no está instalado: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>Esperando a otra descarga.</translation>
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
        <translation>Abrir Velm Application Manager</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Abrir la configuración</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Abrir la página web de ayuda</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Recargar</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Sin conexión a Internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Comprobando productos instalados</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Parece que no está conectado a Internet.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Bienvenido, %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Mi cuenta...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Confirmar cierre de sesión</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>¿Seguro que desea cerrar la sesión?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>El cambio de idioma solo se aplicará cuando se reinicie la aplicación.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>No se pudo acceder al servicio (HTTP %1). Reintentando...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>No se pudo acceder al servicio. Reintentando...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Ventana principal</translation>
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
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>No se ha podido abrir ningún navegador web. La ayuda está en esta dirección:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Mi cuenta</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>No se pudo guardar el idioma.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>El servicio no respondió a tiempo. Reintentando...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>El servicio envió un catálogo de más de %1 MiB, que no se aceptó. Reintentando...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>El servicio envió un catálogo que no se pudo leer. Reintentando...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>No se pudo cargar el catálogo: %1. Reintentando...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>Desinstalando %1</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>Actualizando %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>Instalando %1</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Salir de Velm Application Manager</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>El servicio respondió con un error (HTTP %1). Reintentando...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: termina por sí solo después de salir</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: se detiene al salir y empieza de nuevo cuando lo vuelva a pedir</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Todavía en curso:
%1

¿Salir de todos modos?</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edición</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Bloqueo</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Recargar</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Cerrar sesión...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Inglés</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Alemán</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francés</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Neerlandés</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portugués</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonés</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Coreano</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Ruso</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chino</translation>
    </message>
</context>
<context>
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Título aquí</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Obtener para iOS/iPadOS</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Obtener para Android</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Instalado</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Actualizaciones</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>No se encontró el servicio de inicio de sesión (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Trouble signing-in?</source>
        <translation>¿Problemas para iniciar sesión?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>¿Sin conexión a Internet?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Etiqueta de texto</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Ayude a mejorar los productos de Velm</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Contraseña incorrecta. Compruebe su ID de usuario y su contraseña (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>No se puede conectar a Internet. Compruebe la conexión e inténtelo de nuevo. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Código de retorno desconocido %1. Póngase en contacto con el soporte técnico. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>El servicio de inicio de sesión no respondió a tiempo. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>El servicio de inicio de sesión envió una respuesta de más de %1 KiB, que no se aceptó. Póngase en contacto con el soporte. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>El servicio de inicio de sesión envió una respuesta que no se pudo leer. Póngase en contacto con el soporte. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>El inicio de sesión falló: %1. Inténtelo de nuevo.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Actualización disponible 18.0  •  Novedades</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Actualización disponible %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Novedades&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Estas notas de la versión se han recortado: solo se muestran sus primeros %1 caracteres.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>El sistema operativo no cumple los requisitos mínimos.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>La memoria de vídeo (VRAM) no cumple los requisitos mínimos.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Requisitos del sistema</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>¿Desea instalar?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>No se puede escribir en la carpeta %1: su sistema de archivos es de solo lectura.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>No se puede escribir en la carpeta %1: su disco está lleno.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>No se puede escribir en la carpeta %1: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Informar de un problema</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 se cerró inesperadamente.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>¿Desea enviar un informe de bloqueo a Velm? Esto nos ayudará a identificar problemas para poder solucionarlos en el futuro.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Su nombre (opcional)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>Correo electrónico (opcional)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Cuéntenos qué estaba haciendo justo antes del bloqueo (opcional)</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Enviar</translation>
    </message>
</context>
<context>
    <name>KestoLabeledComboWidget</name>
    <message>
        <source>Form</source>
        <translation>Formulario</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Ventana principal</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>No volver a mostrar este mensaje</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>Formulario</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>Descubra cómo</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Vista previa del estilo de filtro</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Ayude a mejorar los productos de Velm</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Gracias por ayudar a mejorar los productos de Velm</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>En Velm trabajamos duro para crear los mejores productos para nuestros clientes.  Puede ayudarnos a crear mejores productos compartiendo datos anónimos sobre cómo usa su software.  Esto nos ayuda a saber qué funciones son importantes para usted y cómo podemos hacer que su software sea más fácil de usar.  No se recopila información personal y no nos pondremos en contacto con usted.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>Más información</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>No participar</translation>
    </message>
    <message>
        <source>Participate</source>
        <translation>Participar</translation>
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
        <translation>No se ha podido abrir ningún navegador web. La página está en esta dirección:</translation>
    </message>
</context>
</TS>
