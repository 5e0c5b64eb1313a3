<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>FileRoutines</name>
    <message>
        <source>“%1”是一个文件，不是文件夹</source>
        <translation>&quot;%1&quot; is a file, not a folder</translation>
    </message>
    <message>
        <source>该磁盘是只读的</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>磁盘已满（无法再建文件）</source>
        <translation>the disk is full (no more files can be made)</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>not enough disk space</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>writing failed</translation>
    </message>
</context>
<context>
    <name>RecorderCheck</name>
    <message>
        <source>“%1”异常退出</source>
        <translation>“%1” crashed</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>“%1”无法运行（退出代码 %2）</source>
        <translation>“%1” cannot run (exit code %2)</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>文件不可执行</source>
        <translation>the file is not executable</translation>
    </message>
    <message>
        <source>无法启动“%1”：%2</source>
        <translation>“%1” cannot be started: %2</translation>
    </message>
    <message>
        <source>“%1”没有回应</source>
        <translation>“%1” does not answer</translation>
    </message>
</context>
<context>
    <name>TFrmCommInst</name>
    <message>
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Tavrix录屏软件</source>
        <translation>Tavrix Screen Recorder</translation>
    </message>
    <message>
        <source>3.3.0</source>
        <translation>3.3.0</translation>
    </message>
    <message>
        <source>-永久免费、无广告的录屏软件</source>
        <translation>- free forever, no ads</translation>
    </message>
    <message>
        <source>一键安装</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>自定义安装</source>
        <translation>Customise</translation>
    </message>
    <message>
        <source>软件正在安装，请耐心等候......</source>
        <translation>Installing, please wait......</translation>
    </message>
    <message>
        <source>0%</source>
        <translation>0%</translation>
    </message>
    <message>
        <source>最小化安装窗口</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>返回重试</source>
        <translation>Back and retry</translation>
    </message>
    <message>
        <source>恭喜！软件已安装成功</source>
        <translation>Done! The program is installed</translation>
    </message>
    <message>
        <source>立即启动</source>
        <translation>Start now</translation>
    </message>
    <message>
        <source>卸载软件</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>软件正在卸载，请耐心等候......</source>
        <translation>Uninstalling, please wait......</translation>
    </message>
    <message>
        <source>软件已经卸载完成！如果关于软件使用有任何问题欢迎再与我们联系！</source>
        <translation>The program has been uninstalled! If you have any questions about it, feel free to contact us!</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>安装路径</source>
        <translation>Install to</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>%1 不接受参数“%2”，卸载请直接运行 %1</source>
        <translation>%1 does not take the argument &quot;%2&quot;; to uninstall, run %1 alone</translation>
    </message>
    <message>
        <source>当前版本只支持Win7及以上的版本, XP系统无法兼容!</source>
        <translation>This version supports Windows 7 and later only; Windows XP is not supported!</translation>
    </message>
    <message>
        <source>您确定要退出安装吗?</source>
        <translation>Are you sure you want to quit the installation?</translation>
    </message>
    <message>
        <source>请选择软件安装目录</source>
        <translation>Choose the installation folder</translation>
    </message>
    <message>
        <source>另一个安装程序正在安装或卸载“%1”，请等它结束后再试。</source>
        <translation>Another installer is installing or uninstalling &quot;%1&quot;. Please try again when it has finished.</translation>
    </message>
    <message>
        <source>录屏软件正在运行。%1前需要关闭它，正在进行的录像会先保存。是否关闭录屏软件并继续？</source>
        <translation>The screen recorder is running. It must be closed before %1; a recording in progress is saved first. Close the screen recorder and go on?</translation>
    </message>
    <message>
        <source>卸载</source>
        <translation>uninstalling</translation>
    </message>
    <message>
        <source>安装</source>
        <translation>installing</translation>
    </message>
    <message>
        <source>录屏软件已关闭。</source>
        <translation>The screen recorder was closed.</translation>
    </message>
    <message>
        <source>录屏软件已关闭，正在进行的录像已保存为“%1”。</source>
        <translation>The screen recorder was closed; the recording in progress was saved as &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>”、“</source>
        <translation>&quot;, &quot;</translation>
    </message>
    <message>
        <source>录屏软件已关闭，未保存完的录像留在“%1”中，下次启动录屏软件时可以保存。</source>
        <translation>The screen recorder was closed; the unsaved recording stays in &quot;%1&quot; and can be saved the next time the screen recorder starts.</translation>
    </message>
    <message>
        <source>安装失败，请联系官网客服获取免安装包！</source>
        <translation>The installation failed. Please ask the website&apos;s support for the portable package!</translation>
    </message>
    <message>
        <source>正在读取安装包信息...</source>
        <translation>Reading the package...</translation>
    </message>
    <message>
        <source>联网检查配置信息...</source>
        <translation>Checking the settings online...</translation>
    </message>
    <message>
        <source>正在检测安装环境...</source>
        <translation>Checking the system...</translation>
    </message>
    <message>
        <source>开始安装...</source>
        <translation>Installing...</translation>
    </message>
    <message>
        <source>无法在临时文件夹“%1”中准备安装包：%2</source>
        <translation>The package cannot be prepared in the temporary folder &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>当前分区空间不足，剩余空间小于100M! 请重新选择另一分区安装</source>
        <translation>Less than 100 MB is free on this drive! Please choose another drive to install to</translation>
    </message>
    <message>
        <source>正在关闭录屏软件并保存录像...</source>
        <translation>Closing the screen recorder and saving the recording...</translation>
    </message>
    <message>
        <source>正在写入注册信息...</source>
        <translation>Registering the program...</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source> 等</source>
        <translation> and more</translation>
    </message>
    <message>
        <source>安装目录“%1”中已有其他文件（%2）。安装不会改动它们，卸载时也会保留。是否继续安装到此目录？</source>
        <translation>The folder &quot;%1&quot; already holds other files (%2). Installing leaves them alone and uninstalling keeps them. Install to this folder anyway?</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>网络连接异常，是否尝试重连？</source>
        <translation>The network connection failed. Try again?</translation>
    </message>
    <message>
        <source>缺少运行所需的.NetFramework组件，无法无人值守安装</source>
        <translation>The .NetFramework component the program needs is missing; an unattended install is not possible</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>writing failed</translation>
    </message>
    <message>
        <source>无法写入安装目录“%1”：%2，请选择其他目录</source>
        <translation>Cannot write to the folder &quot;%1&quot;: %2. Please choose another folder</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>无法写入安装记录“%1”：%2</source>
        <translation type="vanished">Cannot write the install record &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>安装包解压失败，安装包已损坏!</source>
        <translation>The package could not be unpacked; it is damaged!</translation>
    </message>
    <message>
        <source>无法写入“%1”：%2，请选择其他目录</source>
        <translation>Cannot write &quot;%1&quot;: %2. Please choose another folder</translation>
    </message>
    <message>
        <source>安装未完成</source>
        <translation>Installation not finished</translation>
    </message>
    <message>
        <source>无法写入%1“%2”：%3</source>
        <translation>Cannot write the %1 &quot;%2&quot;: %3</translation>
    </message>
    <message>
        <source>卸载程序</source>
        <translation type="vanished">uninstaller</translation>
    </message>
    <message>
        <source>卸载信息</source>
        <translation>uninstall entry</translation>
    </message>
    <message>
        <source>安装记录</source>
        <translation>install record</translation>
    </message>
    <message>
        <source>无法写入快捷方式“%1”：%2</source>
        <translation>Cannot write the shortcut &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>当前目录不是本软件的安装目录，未删除任何文件！</source>
        <translation>This folder is not where the program was installed; no file was deleted!</translation>
    </message>
    <message>
        <source> 等%1项</source>
        <translation> and more (%1 in all)</translation>
    </message>
    <message>
        <source>不是安装时写入的文件已保留在“%1”：%2</source>
        <translation>Files the installer did not write were kept in &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>无法创建文件夹“%1”：%2</source>
        <translation>Cannot create the folder &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>安装目录“%1”中已有与本软件文件同名的文件（%2），它们不是本软件安装的，安装到此目录会覆盖它们。是否改为安装到“%3”？</source>
        <translation>The install folder &quot;%1&quot; already holds files named like this program&apos;s files (%2). This program did not install them, and installing into this folder would overwrite them. Install into &quot;%3&quot; instead?</translation>
    </message>
    <message>
        <source>安装目录“%1”中有不是本软件安装的同名文件，未做任何改动</source>
        <translation>The install folder &quot;%1&quot; holds files of the same names that this program did not install; nothing was changed</translation>
    </message>
    <message>
        <source>安装程序中的配置数据已损坏，无法安装，请重新下载安装程序。</source>
        <translation>The settings inside the installer are damaged, so it cannot install. Please download the installer again.</translation>
    </message>
    <message>
        <source>无法确定用户的数据文件夹，请检查 HOME 环境变量。</source>
        <translation>The user&apos;s data folder cannot be determined. Please check the HOME environment variable.</translation>
    </message>
    <message>
        <source>该文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>正在检查录屏软件能否运行...</source>
        <translation>Checking that the recorder runs...</translation>
    </message>
    <message>
        <source>录屏软件无法在本系统上运行（%1），安装已撤销。</source>
        <translation>The recorder cannot run on this system (%1); the install was undone.</translation>
    </message>
</context>
<context>
    <name>TFrmConfirmbox</name>
    <message>
        <source>提示</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>TFrmDownFramework</name>
    <message>
        <source>安装Windows组件</source>
        <translation>Install a Windows component</translation>
    </message>
    <message>
        <source>Windows .Net Framework组件未安装，您必须安装完该Windows组件才能使用本软件！ 正在开始下载该组件...</source>
        <translation>The Windows .Net Framework component is not installed; the program needs it! Starting to download it...</translation>
    </message>
    <message>
        <source>下载进度</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>如果无法下载请点击以下链接进入微软官方手动下载安装:</source>
        <translation>If the download fails, get it by hand from the link below:</translation>
    </message>
    <message>
        <source>https://dotnet.microsoft.com/download/dotnet-framework</source>
        <translation>https://dotnet.microsoft.com/download/dotnet-framework</translation>
    </message>
    <message>
        <source>即将开始安装Windows.NetFramework组件（该过程大约耗时2分钟），请您在新弹出的窗口中点击“安装”继续安装。</source>
        <translation>Installing the Windows .NetFramework component (about 2 minutes). In the window that opens, click &quot;Install&quot; to go on.</translation>
    </message>
</context>
<context>
    <name>TFrmMsgBox</name>
    <message>
        <source>提示</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
