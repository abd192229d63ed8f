# A Tk text window that dictated text is delivered into, titled by the first argument. It
# says "ready" once its window is on screen, and obeys commands on standard input:
#   get   -> "text <base64 of the UTF-8 it holds>"
#   clear -> empties the text, answers "cleared"
#   quit
wm title . [lindex $argv 0]
text .text -width 80 -height 20 -undo 0
pack .text -fill both -expand 1
focus .text

proc say {line} {
    puts $line
    flush stdout
}

proc obey {} {
    if {[gets stdin line] < 0} {
        exit 0
    }
    switch -- [string trim $line] {
        get {
            say "text [binary encode base64 [encoding convertto utf-8 [.text get 1.0 {end - 1 chars}]]]"
        }
        clear {
            .text delete 1.0 end
            say cleared
        }
        quit {
            exit 0
        }
    }
}

fconfigure stdin -buffering line -encoding utf-8
fileevent stdin readable obey
tkwait visibility .text
say ready
