const value = 'kept-' + Math.random().toString(36).slice(2)
localStorage.setItem('orlune-probe', value)
return value
