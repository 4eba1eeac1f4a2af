<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Administrador de aplicaciones Velm %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Administrador de aplicaciones Velm %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Administrador de aplicaciones Velm</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>Abrir el administrador de aplicaciones Velm</translation>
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
        <translation>Abrir la página de ayuda</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualizar</translation>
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
        <translation>Comprobando lo instalado</translation>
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
        <source>Restart?</source>
        <translation>¿Reiniciar?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>El cambio de idioma se aplicará cuando se reinicie la aplicación.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>No se pudo acceder al servicio (HTTP %1). Reintentando...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>No se pudo acceder al servicio. Reintentando...</translation>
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
        <translation>Actualizar</translation>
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
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>CLUF</translation>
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
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Cerrando sesión...</translation>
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
</context>
</TS>
