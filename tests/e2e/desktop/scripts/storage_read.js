return localStorage.getItem('orlune-probe')
