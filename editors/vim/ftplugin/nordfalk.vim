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

" A character code page 437 lacks (an en dash, a euro sign) cannot be written as code page
" 437: vim would stop the write (E513) and offer to write the file in another set, which the
" mailbox system would show as garbage. It becomes its look-alike as the C library's
" converter makes it, or "?", as nordfalk-edit does, and each one is named.
function! s:NordfalkReplaceLacking() abort
  if &fileencoding !=# 'cp437'
    return
  endif
  let l:replaced = []
  for l:lnum in range(1, line('$'))
    let l:line = getline(l:lnum)
    if l:line !~# '[^\x01-\x7f]'
      continue
    endif
    let l:new = ''
    let l:column = 0
    for l:c in split(l:line, '\zs')
      let l:column += 1
      " vim's iconv() writes "?" for what it cannot convert: a character that does not come
      " back as itself is one the code page lacks.
      if char2nr(l:c) > 127 && iconv(iconv(l:c, &encoding, 'cp437'), 'cp437', &encoding) !=# l:c
        let l:alike = iconv(iconv(l:c, &encoding, 'cp437//TRANSLIT'), 'cp437', &encoding)
        if l:alike ==# ''
          let l:alike = '?'
        endif
        call add(l:replaced, 'line ' . l:lnum . ', column ' . l:column . ": '" . l:c
              \ . "' as '" . l:alike . "'")
        let l:new .= l:alike
      else
        let l:new .= l:c
      endif
    endfor
    if l:new !=# l:line
      call setline(l:lnum, l:new)
    endif
  endfor
  if !empty(l:replaced)
    echohl WarningMsg
    echomsg 'nordfalk: code page 437 lacks ' . len(l:replaced)
          \ . (len(l:replaced) == 1 ? ' character' : ' characters') . ', written as look-alikes: '
          \ . join(l:replaced, '; ')
    echohl None
  endif
endfunction

augroup nordfalk_write
  autocmd! * <buffer>
  " FilterWritePre: ":w !nordfalk-check /dev/stdin" too.
  autocmd BufWritePre,FileWritePre,FileAppendPre,FilterWritePre <buffer>
        \ call s:NordfalkReplaceLacking()
augroup END

let b:undo_ftplugin = 'setlocal fixendofline< commentstring< expandtab<'
      \ . ' | execute "autocmd! nordfalk_write * <buffer>"'
