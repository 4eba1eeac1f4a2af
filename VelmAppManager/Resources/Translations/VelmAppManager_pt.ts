<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AMAvailableDesktopEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulário</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Rótulo</translation>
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
        <translation>Desconectando...</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it is not a web address with a host.</source>
        <translation>O endereço do serviço nas configurações não foi usado: não é um endereço da web com um host.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it holds a user name or password.</source>
        <translation>O endereço do serviço nas configurações não foi usado: contém um nome de usuário ou uma senha.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: it begins with &quot;%1&quot;, and only https is taken (http only to this computer).</source>
        <translation>O endereço do serviço nas configurações não foi usado: começa com &quot;%1&quot;, e só é aceito https (http apenas para este computador).</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer&apos;s address written as a number (127.0.0.1 or ::1), not to the name &quot;%1&quot;.</source>
        <translation>O endereço do serviço nas configurações não foi usado: http só é aceito para o endereço deste computador escrito em números (127.0.0.1 ou ::1), não para o nome &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), and %1 is another one.</source>
        <translation>O endereço do serviço nas configurações não foi usado: http só é aceito para este computador (127.0.0.1 ou ::1), e %1 é outro computador.</translation>
    </message>
</context>
<context>
    <name>AMContentsBanner</name>
    <message>
        <source>Form</source>
        <translation>Formulário</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Rótulo</translation>
    </message>
</context>
<context>
    <name>AMEulaDlg</name>
    <message>
        <source>EULA</source>
        <translation>Contrato de licença</translation>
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
    <name>AMInstallAppEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulário</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Rótulo</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Open the Settings</source>
        <translation>Abrir as configurações</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Desinstalar</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Tutoriais</translation>
    </message>
    <message>
        <source>Uninstall Failed</source>
        <translation>Falha na desinstalação</translation>
    </message>
    <message>
        <source>Uninstall Failed. Error: %1</source>
        <translation>Falha na desinstalação. Erro: %1</translation>
    </message>
    <message>
        <source>%1 could not be opened (error %2).</source>
        <translation>Não foi possível abrir %1 (erro %2).</translation>
    </message>
</context>
<context>
    <name>AMInstallReason</name>
    <message>
        <source>the installer could not be unpacked</source>
        <translation>não foi possível descompactar o instalador</translation>
    </message>
    <message>
        <source>the archive cannot be read or holds an entry that may not be unpacked</source>
        <translation>o arquivo não pode ser lido ou contém uma entrada que não pode ser descompactada</translation>
    </message>
    <message>
        <source>an entry of the archive does not match its checksum</source>
        <translation>uma entrada do arquivo não corresponde à sua soma de verificação</translation>
    </message>
    <message>
        <source>the archive cannot be unpacked (status %1)</source>
        <translation>o arquivo não pode ser descompactado (estado %1)</translation>
    </message>
    <message>
        <source>the archive holds no application</source>
        <translation>o arquivo não contém nenhum aplicativo</translation>
    </message>
    <message>
        <source>the disk image could not be attached, or holds no package</source>
        <translation>não foi possível montar a imagem de disco, ou ela não contém nenhum pacote</translation>
    </message>
    <message>
        <source>the installer type is not recognized</source>
        <translation>o tipo do instalador não é reconhecido</translation>
    </message>
    <message>
        <source>the package installer %1 is not available</source>
        <translation>o instalador de pacotes %1 não está disponível</translation>
    </message>
    <message>
        <source>the bundle %1 holds no program</source>
        <translation>o pacote %1 não contém nenhum programa</translation>
    </message>
    <message>
        <source>%1 could not be started</source>
        <translation>não foi possível iniciar %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing</source>
        <translation>o desinstalador %1 está ausente</translation>
    </message>
    <message>
        <source>the uninstaller did not end within %1 s and was stopped</source>
        <translation>o desinstalador não terminou em %1 s e foi interrompido</translation>
    </message>
    <message>
        <source>the installer did not end within %1 s and was stopped</source>
        <translation>o instalador não terminou em %1 s e foi interrompido</translation>
    </message>
    <message>
        <source>the uninstaller was ended by signal %1</source>
        <translation>o desinstalador foi encerrado pelo sinal %1</translation>
    </message>
    <message>
        <source>the installer was ended by signal %1</source>
        <translation>o instalador foi encerrado pelo sinal %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1</source>
        <translation>o desinstalador terminou com o estado %1</translation>
    </message>
    <message>
        <source>the installer ended with status %1</source>
        <translation>o instalador terminou com o estado %1</translation>
    </message>
    <message>
        <source>the uninstaller ended with status %1: %2</source>
        <translation>o desinstalador terminou com o estado %1: %2</translation>
    </message>
    <message>
        <source>the installer ended with status %1: %2</source>
        <translation>o instalador terminou com o estado %1: %2</translation>
    </message>
    <message>
        <source>the installer&apos;s address %1 is not taken</source>
        <translation>o endereço %1 do instalador não é aceito</translation>
    </message>
    <message>
        <source>the download failed %1 times (HTTP status %2)</source>
        <translation>o download falhou %1 vezes (estado HTTP %2)</translation>
    </message>
    <message>
        <source>the server has no installer at %1 (HTTP 404)</source>
        <translation>o servidor não tem nenhum instalador em %1 (HTTP 404)</translation>
    </message>
    <message>
        <source>the installer is larger than announced: it passed its limit of %1 bytes</source>
        <translation>o instalador é maior do que o anunciado: ultrapassou seu limite de %1 bytes</translation>
    </message>
    <message>
        <source>the installer could not be stored in %1</source>
        <translation>não foi possível guardar o instalador em %1</translation>
    </message>
    <message>
        <source>the installer that failed its MD5 check could not be removed</source>
        <translation>não foi possível remover o instalador que falhou na verificação MD5</translation>
    </message>
    <message>
        <source>the installer&apos;s MD5 %1 is not the catalogue&apos;s %2, after %3 downloads</source>
        <translation>o MD5 %1 do instalador não é o do catálogo (%2), após %3 downloads</translation>
    </message>
    <message>
        <source>the product did not quit within %1 s</source>
        <translation>o produto não foi fechado em %1 s</translation>
    </message>
    <message>
        <source>the installer ended without installing the product</source>
        <translation>o instalador terminou sem instalar o produto</translation>
    </message>
    <message>
        <source>the installed build is still %1</source>
        <translation>a compilação instalada ainda é %1</translation>
    </message>
    <message>
        <source>the uninstaller %1 is missing; remove %2 to install the product again from Available</source>
        <translation>o desinstalador %1 está ausente; remova %2 para instalar o produto novamente em Disponível</translation>
    </message>
    <message>
        <source>the product is still at %1</source>
        <translation>o produto ainda está em %1</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>o disco está cheio</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>a cota de disco se esgotou</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>o sistema de arquivos é somente leitura</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permissão negada</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>o arquivo é maior do que o sistema permite</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the download failed %1 times</source>
        <translation>o download falhou %1 vezes</translation>
    </message>
    <message>
        <source>the service sent no data for %1 s</source>
        <translation>o serviço não enviou dados durante %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s host name could not be resolved</source>
        <translation>não foi possível resolver o nome de host do serviço</translation>
    </message>
    <message>
        <source>the service refused the connection</source>
        <translation>o serviço recusou a conexão</translation>
    </message>
    <message>
        <source>there is no route to the service</source>
        <translation>não há rota para o serviço</translation>
    </message>
    <message>
        <source>the connection to the service was reset</source>
        <translation>a conexão com o serviço foi redefinida</translation>
    </message>
    <message>
        <source>the service closed the connection without a reply</source>
        <translation>o serviço fechou a conexão sem responder</translation>
    </message>
    <message>
        <source>the service closed the connection before the whole reply had come</source>
        <translation>o serviço fechou a conexão antes de chegar a resposta completa</translation>
    </message>
    <message>
        <source>no connection to the service within %1 s</source>
        <translation>nenhuma conexão com o serviço em %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) did not finish within %1 s</source>
        <translation>a conexão segura (handshake TLS) não terminou em %1 s</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>a conexão segura (handshake TLS) falhou</translation>
    </message>
    <message>
        <source>the service did not answer within %1 s</source>
        <translation>o serviço não respondeu em %1 s</translation>
    </message>
    <message>
        <source>the service&apos;s reply did not end within %1 s</source>
        <translation>a resposta do serviço não terminou em %1 s</translation>
    </message>
    <message>
        <source>the reply was larger than allowed</source>
        <translation>a resposta era maior do que o permitido</translation>
    </message>
    <message>
        <source>the archive holds two entries of the same name</source>
        <translation>o arquivo compactado contém duas entradas com o mesmo nome</translation>
    </message>
    <message>
        <source>the service sent the installer elsewhere; redirects are not followed (HTTP %1)</source>
        <translation>o serviço enviou o instalador para outro lugar; redirecionamentos não são seguidos (HTTP %1)</translation>
    </message>
    <message>
        <source>the service sent an empty reply</source>
        <translation>o serviço enviou uma resposta vazia</translation>
    </message>
    <message>
        <source>the service answered with an error (HTTP %1)</source>
        <translation>o serviço respondeu com um erro (HTTP %1)</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>a pasta não existe</translation>
    </message>
    <message>
        <source>the system&apos;s error %1</source>
        <translation>erro do sistema %1</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted (ask your administrator to trust the authority that issued it)</source>
        <translation>o certificado do serviço não é confiável (peça ao seu administrador para confiar na autoridade que o emitiu)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is for another host name (check the service&apos;s address, or ask its administrator)</source>
        <translation>o certificado do serviço é de outro nome de host (verifique o endereço do serviço ou consulte o administrador dele)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate has expired (check this computer&apos;s date and time)</source>
        <translation>o certificado do serviço expirou (verifique a data e a hora deste computador)</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not yet valid (check this computer&apos;s date and time)</source>
        <translation>o certificado do serviço ainda não é válido (verifique a data e a hora deste computador)</translation>
    </message>
    <message>
        <source>the certificates to trust that were set for this computer could not be read</source>
        <translation>não foi possível ler os certificados confiáveis definidos para este computador</translation>
    </message>
    <message>
        <source>the service sent a malformed reply</source>
        <translation>o serviço enviou uma resposta malformada</translation>
    </message>
    <message>
        <source>the service&apos;s reply headers were too large</source>
        <translation>os cabeçalhos da resposta do serviço eram grandes demais</translation>
    </message>
    <message>
        <source>the transfer failed (error %1)</source>
        <translation>a transferência falhou (erro %1)</translation>
    </message>
    <message>
        <source>the installer&apos;s last line of error output: %1</source>
        <translation>última linha da saída de erros do instalador: %1</translation>
    </message>
    <message>
        <source>the service sent only %1 bytes in %2 s</source>
        <translation>o serviço enviou apenas %1 bytes em %2 s</translation>
    </message>
    <message>
        <source>the installer in the archive is for %1, not for %2</source>
        <translation>o instalador no arquivo é para %1, não para %2</translation>
    </message>
    <message>
        <source>the installer&apos;s Info.plist cannot be read within %1 bytes</source>
        <translation>o Info.plist do instalador não pode ser lido em %1 bytes</translation>
    </message>
    <message>
        <source>the uninstaller was not started: its record in %1 could not be written</source>
        <translation>o desinstalador não foi iniciado: não foi possível gravar o registro dele em %1</translation>
    </message>
    <message>
        <source>the installer was not started: its record in %1 could not be written</source>
        <translation>o instalador não foi iniciado: não foi possível gravar o registro dele em %1</translation>
    </message>
    <message>
        <source>the file name is too long</source>
        <translation>o nome do arquivo é longo demais</translation>
    </message>
</context>
<context>
    <name>AMInstallRowDriver</name>
    <message>
        <source>Retry</source>
        <translation>Repetir</translation>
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
        <translation>Confirmar cancelamento</translation>
    </message>
    <message>
        <source>Application is still running and won&apos;t quit.</source>
        <translation>O aplicativo ainda está em execução e não é encerrado.</translation>
    </message>
    <message>
        <source>Installation Failed. Error: %1</source>
        <translation>Falha na instalação. Erro: %1</translation>
    </message>
    <message>
        <source>Downloading %1%</source>
        <translation>Baixando %1%</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Baixando...</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Aguardando...</translation>
    </message>
    <message>
        <source>Download failed. Retrying...</source>
        <translation>Falha no download. Tentando novamente...</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download of %1?</source>
        <translation>Tem certeza de que deseja cancelar o download de %1?</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation goes on.</source>
        <translation>O download de %1 já havia terminado, por isso não foi cancelado: a instalação continua.</translation>
    </message>
    <message>
        <source>The download of %1 had already finished, so it was not cancelled: the installation has ended.</source>
        <translation>O download de %1 já havia terminado, por isso não foi cancelado: a instalação terminou.</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Instalar</translation>
    </message>
    <message>
        <source>No longer installed.</source>
        <translation>Já não está instalado.</translation>
    </message>
    <message>
        <source>No longer installed: %1</source>
        <translation>Já não está instalado: %1</translation>
    </message>
    <message>
        <source>Waiting for another download.</source>
        <translation>Aguardando outro download.</translation>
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
        <translation>Abrir o Velm Application Manager</translation>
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
        <translation>Recarregar</translation>
    </message>
    <message>
        <source>Not connected to the internet.</source>
        <translation>Sem conexão com a Internet.</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Carregando...</translation>
    </message>
    <message>
        <source>Checking Installed</source>
        <translation>Verificando produtos instalados</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Não conectado</translation>
    </message>
    <message>
        <source>You do not appear to be connected to the internet.</source>
        <translation>Parece que você não está conectado à Internet.</translation>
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
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>Confirm Sign-Out</source>
        <translation>Confirmar desconexão</translation>
    </message>
    <message>
        <source>Are You Sure You Want to Sign-Out?</source>
        <translation>Tem certeza de que deseja se desconectar?</translation>
    </message>
    <message>
        <source>Changing the language will only take effect when the application is restarted.</source>
        <translation>A alteração do idioma só terá efeito quando o aplicativo for reiniciado.</translation>
    </message>
    <message>
        <source>The service could not be reached (HTTP %1). Retrying...</source>
        <translation>Não foi possível acessar o serviço (HTTP %1). Tentando novamente...</translation>
    </message>
    <message>
        <source>The service could not be reached. Retrying...</source>
        <translation>Não foi possível acessar o serviço. Tentando novamente...</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Janela principal</translation>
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
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>No web browser could be opened. The help is at this address:</source>
        <translation>Não foi possível abrir um navegador da web. A ajuda está neste endereço:</translation>
    </message>
    <message>
        <source>My Account</source>
        <translation>Minha conta</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>Não foi possível salvar o idioma.</translation>
    </message>
    <message>
        <source>The service did not answer in time. Retrying...</source>
        <translation>O serviço não respondeu a tempo. Tentando novamente...</translation>
    </message>
    <message>
        <source>The service sent a catalogue larger than %1 MiB, which was not taken. Retrying...</source>
        <translation>O serviço enviou um catálogo maior que %1 MiB, que não foi aceito. Tentando novamente...</translation>
    </message>
    <message>
        <source>The service sent a catalogue that could not be read. Retrying...</source>
        <translation>O serviço enviou um catálogo que não pôde ser lido. Tentando novamente...</translation>
    </message>
    <message>
        <source>The catalogue could not be loaded: %1. Retrying...</source>
        <translation>Não foi possível carregar o catálogo: %1. Tentando novamente...</translation>
    </message>
    <message>
        <source>Uninstalling %1</source>
        <translation>Desinstalando %1</translation>
    </message>
    <message>
        <source>Updating %1</source>
        <translation>Atualizando %1</translation>
    </message>
    <message>
        <source>Installing %1</source>
        <translation>Instalando %1</translation>
    </message>
    <message>
        <source>Quit Velm Application Manager</source>
        <translation>Sair do Velm Application Manager</translation>
    </message>
    <message>
        <source>The service answered with an error (HTTP %1). Retrying...</source>
        <translation>O serviço respondeu com um erro (HTTP %1). Tentando novamente...</translation>
    </message>
    <message>
        <source>%1: finishes on its own after you quit</source>
        <translation>%1: termina sozinho depois que você sair</translation>
    </message>
    <message>
        <source>%1: stops when you quit, and starts over when you ask again</source>
        <translation>%1: é interrompido ao sair e recomeça quando você pedir novamente</translation>
    </message>
    <message>
        <source>Still under way:
%1

Quit anyway?</source>
        <translation>Ainda em andamento:
%1

Sair mesmo assim?</translation>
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
        <translation>Falha</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Recarregar</translation>
    </message>
    <message>
        <source>Sign-Out...</source>
        <translation>Desconectar...</translation>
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
    <name>AMMobileEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulário</translation>
    </message>
    <message>
        <source>Title here</source>
        <translation>Título aqui</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Rótulo</translation>
    </message>
    <message>
        <source>Get for iOS/iPadOS</source>
        <translation>Obter para iOS/iPadOS</translation>
    </message>
    <message>
        <source>Get for Android</source>
        <translation>Obter para Android</translation>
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
        <translation>Instalado</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Disponível</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Atualizações</translation>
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
    <message>
        <source>Trouble signing-in?</source>
        <translation>Problemas para entrar?</translation>
    </message>
    <message>
        <source>No internet connection?</source>
        <translation>Sem conexão com a Internet?</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Rótulo de texto</translation>
    </message>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Ajude a melhorar os produtos Velm</translation>
    </message>
    <message>
        <source>https://www.zaduzorozorez.com/go/analytics</source>
        <translation>https://www.zaduzorozorez.com/go/analytics</translation>
    </message>
    <message>
        <source>Password incorrect, please check your user id and password (-7)</source>
        <translation>Senha incorreta. Verifique seu ID de usuário e sua senha (-7)</translation>
    </message>
    <message>
        <source>Unable to connect to Internet, please check and try again. (-8)</source>
        <translation>Não foi possível conectar à Internet. Verifique a conexão e tente novamente. (-8)</translation>
    </message>
    <message>
        <source>Unknown return code %1, please contact support. (-13)</source>
        <translation>Código de retorno desconhecido %1. Entre em contato com o suporte. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service did not answer in time. Please try again.</source>
        <translation>O serviço de início de sessão não respondeu a tempo. Tente novamente.</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)</source>
        <translation>O serviço de início de sessão enviou uma resposta maior que %1 KiB, que não foi aceita. Contate o suporte. (-13)</translation>
    </message>
    <message>
        <source>The sign-in service sent a reply that could not be read. Please contact support. (-13)</source>
        <translation>O serviço de início de sessão enviou uma resposta que não pôde ser lida. Contate o suporte. (-13)</translation>
    </message>
    <message>
        <source>The sign-in failed: %1. Please try again.</source>
        <translation>O início de sessão falhou: %1. Tente novamente.</translation>
    </message>
</context>
<context>
    <name>AMUpdateEntry</name>
    <message>
        <source>Form</source>
        <translation>Formulário</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Rótulo</translation>
    </message>
    <message>
        <source>Update Available 18.0  •  What&apos;s New</source>
        <translation>Atualização disponível 18.0  •  Novidades</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Update Available %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;What&apos;s New&lt;/a&gt;</source>
        <translation>Atualização disponível %1  %2  &lt;a style=&quot;color: %3&quot; href=&quot;#whatsnew&quot;&gt;Novidades&lt;/a&gt;</translation>
    </message>
    <message>
        <source>These release notes were cut: only their first %1 characters are shown.</source>
        <translation>Estas notas de versão foram cortadas: apenas os primeiros %1 caracteres são mostrados.</translation>
    </message>
</context>
<context>
    <name>AMUtils</name>
    <message>
        <source>The operating system does not meet minimum requirements.</source>
        <translation>O sistema operacional não atende aos requisitos mínimos.</translation>
    </message>
    <message>
        <source>VRAM does not meet minimum requirements.</source>
        <translation>A memória de vídeo (VRAM) não atende aos requisitos mínimos.</translation>
    </message>
    <message>
        <source>System Requirements</source>
        <translation>Requisitos do sistema</translation>
    </message>
    <message>
        <source>Do you want to install?</source>
        <translation>Deseja instalar?</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its file system is read-only.</source>
        <translation>Não é possível gravar na pasta %1: o seu sistema de arquivos é somente leitura.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: its disk is full.</source>
        <translation>Não é possível gravar na pasta %1: o seu disco está cheio.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: %2.</source>
        <translation>Não é possível gravar na pasta %1: %2.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Report a Problem</source>
        <translation>Relatar um problema</translation>
    </message>
    <message>
        <source>%1 quit unexpectedly.</source>
        <translation>%1 foi encerrado inesperadamente.</translation>
    </message>
    <message>
        <source>Would you like to send a crash report to Velm? This will help us identify issues so we can fix them in the future.</source>
        <translation>Deseja enviar um relatório de falha para a Velm? Isso nos ajudará a identificar problemas para corrigi-los no futuro.</translation>
    </message>
    <message>
        <source>Your Name (optional)</source>
        <translation>Seu nome (opcional)</translation>
    </message>
    <message>
        <source>Email Address (optional)</source>
        <translation>Endereço de e-mail (opcional)</translation>
    </message>
    <message>
        <source>Tell us what you were doing just before the crash (optional)</source>
        <translation>Conte-nos o que você estava fazendo pouco antes da falha (opcional)</translation>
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
        <translation>Formulário</translation>
    </message>
</context>
<context>
    <name>KestoMainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Janela principal</translation>
    </message>
</context>
<context>
    <name>KestoMessageBox</name>
    <message>
        <source>Don&apos;t show me this message again</source>
        <translation>Não mostrar esta mensagem novamente</translation>
    </message>
</context>
<context>
    <name>KestoProgress</name>
    <message>
        <source>Progress</source>
        <translation>Progresso</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Carregando...</translation>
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
        <translation>Formulário</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Rótulo</translation>
    </message>
    <message>
        <source>Learn how</source>
        <translation>Saiba como</translation>
    </message>
</context>
<context>
    <name>KestoToolTipContentFrame</name>
    <message>
        <source>Filter Style Preview</source>
        <translation>Visualização do estilo de filtro</translation>
    </message>
</context>
<context>
    <name>QueryImproveProductsDlg</name>
    <message>
        <source>Help Improve Velm Products</source>
        <translation>Ajude a melhorar os produtos Velm</translation>
    </message>
    <message>
        <source>Thank You for Helping to Improve Velm&apos;s Products</source>
        <translation>Obrigado por ajudar a melhorar os produtos da Velm</translation>
    </message>
    <message>
        <source>At Velm, we work hard to build the best products for our customers.  You can help us build better products by sharing anonymous data about how you use your software.  This helps us learn which features are important to you and how we can make your software easier to use.  No personal information is collected and you will not be contacted.</source>
        <translation>Na Velm, trabalhamos duro para criar os melhores produtos para nossos clientes.  Você pode nos ajudar a criar produtos melhores compartilhando dados anônimos sobre como usa seu software.  Isso nos ajuda a saber quais recursos são importantes para você e como tornar seu software mais fácil de usar.  Nenhuma informação pessoal é coletada e você não será contatado.</translation>
    </message>
    <message>
        <source>Learn More</source>
        <translation>Saiba mais</translation>
    </message>
    <message>
        <source>Don&apos;t Participate</source>
        <translation>Não participar</translation>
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
        <translation>Não foi possível abrir um navegador da web. A página está neste endereço:</translation>
    </message>
</context>
</TS>
