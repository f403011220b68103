" A NordFalk schedule: written back byte for byte as it was read.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" A last line without a line end stays without one; the run needs none.
setlocal nofixendofline
" Any line that is no entry is a comment; "#" at the start is the usual way to write one.
setlocal commentstring=#\ %s
" Blanks typed as a tab would reach the mailbox as a tab.
setlocal expandtab

let b:undo_ftplugin = 'setlocal fixendofline< commentstring< expandtab<'
