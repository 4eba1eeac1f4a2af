<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AMMainWindow</name>
    <message>
        <source>Velm Application Manager %1</source>
        <translation>Gerenciador de Aplicativos Velm %1</translation>
    </message>
    <message>
        <source>Velm Application Manager %1 %2</source>
        <translation>Gerenciador de Aplicativos Velm %1 %2</translation>
    </message>
    <message>
        <source>Velm Application Manager</source>
        <translation>Gerenciador de Aplicativos Velm</translation>
    </message>
    <message>
        <source>Open Velm Application Manager</source>
        <translation>Abrir o Gerenciador de Aplicativos Velm</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Abrir as configurações</translation>
    </message>
    <message>
        <source>Open the Help Webpage</source>
        <translation>Abrir a página de ajuda</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Sem conexão com a internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Carregando...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Verificando os instalados</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Não conectado</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Parece que você não está conectado à internet.</translation>
    </message>
    <message>
        <source>Welcome %1</source>
        <translation>Bem-vindo, %1</translation>
    </message>
    <message>
        <source>My Acount...</source>
        <translation>Minha conta...</translation>
    </message>
    <message>
        <source>Sign-Out</source>
        <translation>Sair da conta</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Confirmar saída</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Tem certeza de que deseja sair da conta?</translation>
    </message>
    <message>
        <source>Restart?</source>
        <translation>Reiniciar?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>A mudança de idioma só terá efeito quando o aplicativo for reiniciado.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Não foi possível acessar o serviço (HTTP %1). Tentando novamente...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Não foi possível acessar o serviço. Tentando novamente...</translation>
    </message>
</context>
<context>
    <name>AMMenuBar</name>
    <message>
        <source>File</source>
        <translation>Arquivo</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Travamento</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Sair da conta...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Colar</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Inglês</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Alemão</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Espanhol</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francês</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Holandês</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Português</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonês</translation>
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
        <translation>Chinês</translation>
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
        <translation>Aceitar</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Recusar</translation>
    </message>
</context>
<context>
    <name>AMProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>Carregando...</translation>
    </message>
</context>
<context>
    <name>AMSectionsListWidget</name>
    <message>
        <source>Installed</source>
        <translation>Instalados</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponíveis</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Atualizações</translation>
    </message>
</context>
<context>
    <name>AMCloudAPI</name>
    <message>
        <source>Logging Out...</source>
        <translation>Saindo...</translation>
    </message>
</context>
<context>
    <name>AMSignInDlg</name>
    <message>
        <source>The sign-in service was not found (HTTP 404).</source>
        <translation>O serviço de login não foi encontrado (HTTP 404).</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation>Endereço de e-mail</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
</TS>
