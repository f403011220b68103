" A NordFalk schedule is code page 437, as the mailbox system reads it: read and written
" as such, an "ö" typed here is the one byte 0x94 on disk, not two bytes of UTF-8 that the
" mailbox would show as box-drawing characters.
"
" 'fileencodings' is global, so it holds cp437 only while the schedule is being read.
let s:nordfalk_fileencodings = ''

function! s:NordfalkBeforeRead() abort
  let s:nordfalk_fileencodings = &fileencodings
  set fileencodings=cp437
endfunction

function! s:NordfalkAfterRead() abort
  if s:nordfalk_fileencodings !=# ''
    let &fileencodings = s:nordfalk_fileencodings
    let s:nordfalk_fileencodings = ''
  endif
endfunction

augroup nordfalk_schedule
  autocmd!
  autocmd BufReadPre,FileReadPre nordfalk.cfg call s:NordfalkBeforeRead()
  autocmd BufReadPost,FileReadPost nordfalk.cfg call s:NordfalkAfterRead()
  autocmd BufNewFile nordfalk.cfg setlocal fileencoding=cp437 fileformat=dos
augroup END

" "set", not "setfiletype": vim's own rules have named every *.cfg file by now. The copy
" nordfalk-edit hands an editor (nordfalk.cfg.edit) is in the locale's character set, so it
" gets the file type without the code page.
autocmd BufNewFile,BufRead nordfalk.cfg,nordfalk.cfg.edit set filetype=nordfalk
