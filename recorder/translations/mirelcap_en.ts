<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AudioFilter</name>
    <message>
        <source>没有声音服务应答（PulseAudio 或 PipeWire 未运行），暂时无法录制声音。
可以选择“不录制声音”只录制画面。</source>
        <translation>No sound server answers (PulseAudio or PipeWire is not running), so sound cannot be recorded for now.
Choose &quot;No sound&quot; to record the picture only.</translation>
    </message>
    <message>
        <source>无法注册系统声音录制设备（virtual-audio-capturer），暂时无法录制系统声音。</source>
        <translation>The system sound device (virtual-audio-capturer) could not be registered, so system sound cannot be recorded for now.</translation>
    </message>
</context>
<context>
    <name>CDlgButtonOk</name>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CDlgMessage</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>让正在运行的录屏软件执行“开始”快捷键的操作（没有在运行时先启动它）</source>
        <translation>Make the running recorder do what its &quot;Start&quot; hotkey does (starting it first when it is not running)</translation>
    </message>
    <message>
        <source>让正在运行的录屏软件执行“停止”快捷键的操作</source>
        <translation>Make the running recorder do what its &quot;Stop&quot; hotkey does</translation>
    </message>
    <message>
        <source>让正在运行的录屏软件执行“暂停”快捷键的操作（暂停或继续）</source>
        <translation>Make the running recorder do what its &quot;Pause&quot; hotkey does (pause or resume)</translation>
    </message>
    <message>
        <source>Tavrix录屏软件</source>
        <translation>Tavrix Screen Recorder</translation>
    </message>
    <message>
        <source>不认识的选项：%1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>一次只能给出 --start、--stop、--pause 中的一个</source>
        <translation>Give only one of --start, --stop and --pause at a time</translation>
    </message>
    <message>
        <source>检查录屏软件需要的程序库、插件和 ffmpeg 是否齐全，然后退出</source>
        <translation>Check that the libraries, plugins and ffmpeg the recorder needs are all there, then exit</translation>
    </message>
</context>
<context>
    <name>DlgConcat</name>
    <message>
        <source>DlgConcat</source>
        <translation>DlgConcat</translation>
    </message>
    <message>
        <source>视频文件处理中，请勿关闭</source>
        <translation>Processing video, don&apos;t close</translation>
    </message>
    <message>
        <source>视频文件合并失败!</source>
        <translation>The video pieces could not be joined!</translation>
    </message>
    <message>
        <source>视频文件合并已取消!</source>
        <translation>Joining the video pieces was cancelled!</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>发现未完成的录像“%1”（%2 段），是否合并并保存？</source>
        <translation>An unfinished recording &quot;%1&quot; (%2 pieces) was found. Join and save it?</translation>
    </message>
    <message>
        <source>Tavrix录屏软件</source>
        <translation>Tavrix Screen Recorder</translation>
    </message>
    <message>
        <source>Tavrix录屏软件 v3.3.0</source>
        <translation>Tavrix Screen Recorder v3.3.0</translation>
    </message>
    <message>
        <source>仅录制系统声音</source>
        <translation>System sound only</translation>
    </message>
    <message>
        <source>仅录制麦克风声音</source>
        <translation>Microphone only</translation>
    </message>
    <message>
        <source>同时录制系统声音和麦克风</source>
        <translation>System sound and microphone</translation>
    </message>
    <message>
        <source>不录制声音</source>
        <translation>No sound</translation>
    </message>
    <message>
        <source>低质量</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>推荐</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>高质量</source>
        <translation>High</translation>
    </message>
    <message>
        <source>正在录像中，确认退出？</source>
        <translation>A recording is in progress. Quit anyway?</translation>
    </message>
    <message>
        <source>视频保存失败，录像文件已不存在。</source>
        <translation>The video could not be saved: the recording no longer exists.</translation>
    </message>
    <message>
        <source>视频保存失败，录像文件仍在：%1</source>
        <translation>The video could not be saved. The recording is still in: %1</translation>
    </message>
    <message>
        <source>是否尝试修复？</source>
        <translation>Try to repair it?</translation>
    </message>
    <message>
        <source>是否不录制声音，只录制画面？</source>
        <translation>Record the picture only, without sound?</translation>
    </message>
    <message>
        <source>声音服务中没有系统声音设备“virtual-audio-capturer”，可能无法录制系统声音！</source>
        <translation>The sound server has no system-sound device &quot;virtual-audio-capturer&quot;; system sound may not be recorded!</translation>
    </message>
    <message>
        <source>选择视频文件夹，不支持中文路径</source>
        <translation>Choose the video folder (paths with Chinese characters are not supported)</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>No watermark</translation>
    </message>
    <message>
        <source>当前是 Wayland 桌面会话：只能录到 X11 程序的窗口，其他窗口和桌面会录成黑色或录不到。
要完整录制整个屏幕，请注销后在登录界面选择“X11”或“Xorg”会话再录制。</source>
        <translation>This is a Wayland desktop session: only windows of X11 programs can be recorded; other windows and the desktop come out black or not at all.
To record the whole screen, log out and choose an &quot;X11&quot; or &quot;Xorg&quot; session on the login screen.</translation>
    </message>
</context>
<context>
    <name>MainWindowClass</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Tavrix录屏助手-免费版</source>
        <translation>Tavrix Recorder - Free</translation>
    </message>
    <message>
        <source>选取录制区域</source>
        <translation>Select area</translation>
    </message>
    <message>
        <source>输出文件夹</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>Tavrix云课堂</source>
        <translation>Tavrix online courses</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Hotkeys</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>储存至</source>
        <translation>Save to</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>  声音</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>  画质</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>输出格式  </source>
        <translation>Format  </translation>
    </message>
    <message>
        <source>  水印</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>设置水印</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Tavrix官网：</source>
        <translation>Tavrix website: </translation>
    </message>
    <message>
        <source>QQ群：</source>
        <translation>QQ group: </translation>
    </message>
</context>
<context>
    <name>Mirelcap</name>
    <message>
        <source>Tavrix录屏软件没有在运行，无法执行 %1</source>
        <translation>Tavrix Screen Recorder is not running, so %1 cannot be done</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>%1“%2”</source>
        <translation>%1 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>系统声音</source>
        <translation>the system sound</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>the microphone</translation>
    </message>
    <message>
        <source>获取本地音频设备失败!</source>
        <translation>The sound devices could not be listed!</translation>
    </message>
    <message>
        <source>获取本地音频设备失败!
没有声音服务应答（PulseAudio 或 PipeWire 未运行），无法录制声音。</source>
        <translation>The sound devices could not be listed!
No sound server answers (PulseAudio or PipeWire is not running), so sound cannot be recorded.</translation>
    </message>
    <message>
        <source>声音服务中没有系统声音设备“virtual-audio-capturer”，无法录制系统声音。</source>
        <translation>The sound server has no system sound device &quot;virtual-audio-capturer&quot;, so system sound cannot be recorded.</translation>
    </message>
    <message>
        <source>无法获取屏幕画面!
%1</source>
        <translation>The screen picture could not be captured!
%1</translation>
    </message>
    <message>
        <source>无法写入视频文件夹，请选择其他文件夹：
%1</source>
        <translation>The video folder cannot be written to. Please choose another folder:
%1</translation>
    </message>
    <message>
        <source>视频文件夹所在磁盘空间不足，请清理磁盘或选择其他文件夹：
%1</source>
        <translation>The disk of the video folder is almost full. Free some space or choose another folder:
%1</translation>
    </message>
    <message>
        <source>启动录像程序失败!</source>
        <translation>The recording program could not be started!</translation>
    </message>
    <message>
        <source>录像已结束!</source>
        <translation>The recording has already ended!</translation>
    </message>
    <message>
        <source>录像异常!</source>
        <translation>The recording went wrong!</translation>
    </message>
    <message>
        <source>录制到 %1 时声音服务停止了，之后的录像中没有声音，直到它恢复。</source>
        <translation>At %1 the sound server stopped; the recording has no sound until it is back.</translation>
    </message>
    <message>
        <source>录制到 %1 时声音服务已恢复，之后的录像中又有声音。</source>
        <translation>At %1 the sound server was back; the recording has its sound again.</translation>
    </message>
    <message>
        <source>录制到 %1 时%2已断开，之后的录像中没有它的声音。</source>
        <translation>At %1 %2 was disconnected; the rest of the recording has no sound from it.</translation>
    </message>
    <message>
        <source>录制到 %1 时%2已重新接入，之后的录像中又有它的声音。</source>
        <translation>At %1 %2 was connected again; the rest of the recording has its sound again.</translation>
    </message>
    <message>
        <source>录制到 %1 时桌面停止了共享屏幕，录像到此结束，此前的录像照常保存。</source>
        <translation>At %1 the desktop stopped sharing the screen: the recording ended there and what was recorded is saved.</translation>
    </message>
    <message>
        <source>录制到 %1 时录制区域已不在屏幕上（屏幕分辨率改变或显示器被移除），录像到此结束，此前的录像照常保存。</source>
        <translation>At %1 the recorded area was no longer on the screen (its resolution changed or a monitor was removed): the recording ended there and what was recorded is saved.</translation>
    </message>
    <message>
        <source>录制到 %1 时无法再获取屏幕画面，录像到此结束，此前的录像照常保存。</source>
        <translation>At %1 the screen stopped giving its picture: the recording ended there and what was recorded is saved.</translation>
    </message>
    <message>
        <source>录制到 %1 时视频文件夹被删除，此前录制的 %2 秒随之丢失；文件夹已重新创建，之后的录像照常保存。</source>
        <translation>The video folder was deleted at %1, and the %2 seconds recorded before were lost with it. The folder was created again; the rest of the recording is saved as usual.</translation>
    </message>
    <message>
        <source>录像程序意外结束，已录制的视频片段保存在：
%1</source>
        <translation>The recording program ended unexpectedly. The pieces recorded so far are kept in:
%1</translation>
    </message>
    <message>
        <source>磁盘已满，录像已停止。
视频文件夹：%1
已录制的部分保留在该文件夹的 TVX_TEMP 中，清理磁盘后重新打开软件即可保存。</source>
        <translation>The disk is full; the recording has stopped.
Video folder: %1
What was recorded is kept in its TVX_TEMP folder. Free some space and open the recorder again to save it.</translation>
    </message>
    <message>
        <source>Tavrix录屏</source>
        <translation>Tavrix Video</translation>
    </message>
    <message>
        <source>%1从 %2 起一直没有声音：请检查它是否被静音、音量是否太小，以及系统声音设置中选择的设备。</source>
        <translation>No sound from %1 since %2: check that it is not muted, that its volume is up, and which device is chosen in the system&apos;s sound settings.</translation>
    </message>
    <message>
        <source>录制到 %1 时又听到了%2的声音。</source>
        <translation>At %1, %2 was heard again.</translation>
    </message>
    <message>
        <source>电脑暂时没有播放声音，系统声音在有声音播放时才会录到。</source>
        <translation>Nothing is playing on the computer yet; the system sound is recorded whenever something plays.</translation>
    </message>
    <message>
        <source>%1从 %2 到 %3 没有声音。</source>
        <translation>%1 was silent from %2 to %3.</translation>
    </message>
    <message>
        <source>%1从 %2 到结束一直没有声音。</source>
        <translation>%1 was silent from %2 to the end.</translation>
    </message>
    <message>
        <source>%1从 %2 起一直没有声音。</source>
        <translation>%1 has been silent since %2.</translation>
    </message>
</context>
<context>
    <name>RecordingTray</name>
    <message>
        <source>正在录像</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>显示录制条</source>
        <translation>Show the recording bar</translation>
    </message>
    <message>
        <source>暂停录制</source>
        <translation>Pause recording</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>继续录制</source>
        <translation>Resume recording</translation>
    </message>
    <message>
        <source>录像</source>
        <translation>Recording</translation>
    </message>
</context>
<context>
    <name>ScreenCapture</name>
    <message>
        <source>ScreenCapture</source>
        <translation>ScreenCapture</translation>
    </message>
</context>
<context>
    <name>ScreenFloating</name>
    <message>
        <source>ScreenFloating</source>
        <translation>ScreenFloating</translation>
    </message>
    <message>
        <source>00:00:00</source>
        <translation>00:00:00</translation>
    </message>
    <message>
        <source>关闭窗口</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>暂停录制</source>
        <translation>Pause recording</translation>
    </message>
    <message>
        <source>继续录制</source>
        <translation>Resume recording</translation>
    </message>
    <message>
        <source>启动中</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>暂停中</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>关闭中</source>
        <translation>Closing</translation>
    </message>
    <message>
        <source>按 %1 停止录制，按 %2 暂停；录制条即将隐藏，以免录入视频，按 %3 或点击托盘图标可再显示。</source>
        <translation>Press %1 to stop, %2 to pause. The bar hides in a moment so that it is not recorded; press %3 or click the tray icon to show it again.</translation>
    </message>
</context>
<context>
    <name>SelectionOverlay</name>
    <message>
        <source>桌面没有说明共享的是哪个显示器：这是鼠标所在的显示器 %1。
如果要录制的不是它，请按 Esc 取消，把鼠标移到那个显示器上再试。</source>
        <translation>The desktop did not say which monitor it shares: this is %1, the one under the pointer.
To record another one, press Esc, move the pointer onto that monitor and try again.</translation>
    </message>
</context>
<context>
    <name>ScreenShare</name>
    <message>
        <source>已取消共享屏幕，没有开始录制。</source>
        <translation>Screen sharing was cancelled; recording did not start.</translation>
    </message>
    <message>
        <source>桌面没有回应共享屏幕的请求，没有开始录制。请稍后再试。</source>
        <translation>The desktop did not answer the request to share the screen; recording did not start. Please try again later.</translation>
    </message>
    <message>
        <source>桌面没有共享屏幕，没有开始录制。
原因：%1</source>
        <translation>The desktop did not share the screen; recording did not start.
Reason: %1</translation>
    </message>
    <message>
        <source>桌面已同意共享，正在等待它送来第一幅画面……
有的桌面在画面静止时不送画面：动一动鼠标或任意窗口即可。</source>
        <translation>The desktop agreed to share; waiting for its first picture…
Some desktops send no picture while the screen is still: move the pointer or any window.</translation>
    </message>
    <message>
        <source>桌面在送来画面之前结束了共享，没有开始录制。
原因：%1</source>
        <translation>The desktop ended the share before it sent a picture; recording did not start.
Reason: %1</translation>
    </message>
</context>
<context>
    <name>SizeLabel</name>
    <message>
        <source>%1 x %2  双击完成</source>
        <translation>%1 x %2  Double-click: OK</translation>
    </message>
</context>
<context>
    <name>SoundLevels</name>
    <message>
        <source>系统声音</source>
        <translation>System</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mic</translation>
    </message>
</context>
<context>
    <name>VideoMessage</name>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>video.mp4</source>
        <translation>video.mp4</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Watermark</name>
    <message>
        <source>水印设置</source>
        <translation>Watermark</translation>
    </message>
    <message>
        <source>文字水印</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>水印内容：</source>
        <translation>Content:</translation>
    </message>
    <message>
        <source>字体大小：</source>
        <translation>Font size:</translation>
    </message>
    <message>
        <source>字体颜色：</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>水印位置：</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>图片水印</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>导入图片</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>None</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>选择水印图片(.png格式)</source>
        <translation>Choose the watermark picture (.png)</translation>
    </message>
    <message>
        <source>图片文件不存在！
错误代码：80</source>
        <translation>The picture file does not exist!
Error code: 80</translation>
    </message>
    <message>
        <source>图片文件不存在！
错误代码：81</source>
        <translation>The picture file does not exist!
Error code: 81</translation>
    </message>
    <message>
        <source>图片文件操作失败！
错误代码：82
</source>
        <translation>The picture file could not be copied!
Error code: 82
</translation>
    </message>
    <message>
        <source>图片文件打开失败！
错误代码：83
</source>
        <translation>The picture file could not be opened!
Error code: 83
</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>White</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>Bottom left</translation>
    </message>
</context>
<context>
    <name>WaylandHotkeys</name>
    <message>
        <source>开始录屏</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>停止录屏</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>暂停或继续录屏</source>
        <translation>Pause or resume recording</translation>
    </message>
    <message>
        <source>无法把快捷键设为桌面的自定义快捷键：系统缺少 GNOME 的快捷键设置（org.gnome.settings-daemon.plugins.media-keys）。
快捷键只在本程序的窗口有焦点时有效；可以在桌面设置中把按键绑定到命令%1。</source>
        <translation>The hotkeys cannot be made custom shortcuts of the desktop: GNOME&apos;s shortcut settings (org.gnome.settings-daemon.plugins.media-keys) are missing.
The hotkeys work only while a window of this program has the focus; in the desktop settings you can bind keys to the commands %1.</translation>
    </message>
    <message>
        <source>当前是 Wayland 桌面会话：快捷键只在本程序的窗口有焦点时有效。
是否把 %1、%2、%3 设为桌面的自定义快捷键（开始、停止、暂停录屏）？</source>
        <translation>This is a Wayland desktop session: the hotkeys work only while a window of this program has the focus.
Make %1, %2 and %3 custom shortcuts of the desktop (start, stop, pause recording)?</translation>
    </message>
    <message>
        <source>Tavrix录屏软件：%1</source>
        <translation>Tavrix Screen Recorder: %1</translation>
    </message>
    <message>
        <source>Wayland 桌面：快捷键由桌面的全局快捷键服务提供：%1。实际按键以桌面的设置为准。</source>
        <translation>Wayland desktop: the hotkeys come from the desktop&apos;s global shortcuts service: %1. The keys are those set there.</translation>
    </message>
    <message>
        <source>%1 未绑定（可用命令“%2 %3”）</source>
        <translation>%1 not bound (the command &quot;%2 %3&quot; does it)</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>桌面没有绑定本程序的快捷键：快捷键只在本程序的窗口有焦点时有效。
可以在系统设置的“快捷键”→“自定义快捷键”中新建全局快捷键，运行命令%1。</source>
        <translation>The desktop bound none of this program&apos;s hotkeys: they work only while a window of this program has the focus.
In System Settings, under &quot;Shortcuts&quot; → &quot;Custom Shortcuts&quot;, you can add global shortcuts that run the commands %1.</translation>
    </message>
    <message>
        <source>桌面没有绑定本程序的快捷键：快捷键只在本程序的窗口有焦点时有效。
可以在桌面设置中把按键绑定到命令%1。</source>
        <translation>The desktop bound none of this program&apos;s hotkeys: they work only while a window of this program has the focus.
In the desktop settings you can bind keys to the commands %1.</translation>
    </message>
    <message>
        <source>Wayland 桌面：快捷键是桌面的自定义快捷键，按下时运行命令%1；可在系统设置的“键盘”中修改。</source>
        <translation>Wayland desktop: the hotkeys are custom shortcuts of the desktop that run the commands %1; change them under &quot;Keyboard&quot; in the system settings.</translation>
    </message>
    <message>
        <source>Wayland 桌面：快捷键只在本程序的窗口有焦点时有效。可以在桌面设置中把按键绑定到命令%1。</source>
        <translation>Wayland desktop: the hotkeys work only while a window of this program has the focus. In the desktop settings you can bind keys to the commands %1.</translation>
    </message>
    <message>
        <source>“%1 %2”</source>
        <translation>&quot;%1 %2&quot;</translation>
    </message>
</context>
</TS>
