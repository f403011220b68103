" NordFalk schedule: KEYWORD#HH:MM#text, one entry a line.
"
" A keyword stands directly at the start of the line and directly before "#", in any
" letter case; every other line is ignored by the run and shown as a comment. The six
" characters after the keyword's "#" are the time slot (XX for any hour or minute). An
" entry too short to hold a slot stops the run at that line, so it is shown as an error.
if exists('b:current_syntax')
  finish
endif

" The keywords and the placeholder letters the run knows.
let s:keyword = '\%(BAKE\|WALL\|EXEC\|SEND\)'
let s:placeholder = '[TDENMR%]'

syntax case ignore

execute 'syntax match nordfalkComment /^\%(' . s:keyword . '#\)\@!.*$/'
" A keyword alone on its line is an entry with no room for a slot at all.
execute 'syntax match nordfalkTooShort /^' . s:keyword . '$/'
execute 'syntax match nordfalkKeyword /^' . s:keyword . '\ze#/ nextgroup=nordfalkSlotMark'
syntax match nordfalkSlotMark /#/ contained nextgroup=nordfalkOddSlot,nordfalkSlot,nordfalkTooShort

" Later items win where several start at one place: a slot over six odd characters, a
" too-short entry over both.
syntax match nordfalkOddSlot /.\{6}/ contained nextgroup=nordfalkText
" A slot that matches some minute of the day: hours 00 to 23, minutes 00 to 59, or XX. Any
" other six characters (25:00#, X5:00#) never match and show in the warning colour.
syntax match nordfalkSlot /\%(XX\|[01]\d\|2[0-3]\):\%(XX\|[0-5]\d\)#/ contained nextgroup=nordfalkText
" Fewer than six characters after the "#", not counting one "#" at the very end. A run of
" blanks or "@" counts here as typed, where the run shrinks it to one character first.
syntax match nordfalkTooShort /.\{0,5}#\=$/ contained

syntax match nordfalkText /.*$/ contained contains=nordfalkPlaceholder,nordfalkField
execute 'syntax match nordfalkPlaceholder /%' . s:placeholder . '/ contained'
" A SEND text's fields: recipient#lifetime#title#line#line...
syntax match nordfalkField /#/ contained

highlight default link nordfalkComment Comment
highlight default link nordfalkKeyword Statement
highlight default link nordfalkSlotMark Delimiter
highlight default link nordfalkSlot Constant
highlight default link nordfalkOddSlot WarningMsg
highlight default link nordfalkTooShort Error
highlight default link nordfalkText String
highlight default link nordfalkPlaceholder Special
highlight default link nordfalkField Delimiter

let b:current_syntax = 'nordfalk'
