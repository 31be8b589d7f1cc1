// The part of jStat that the page uses: distribution and quantile functions.
declare module 'jstat' {
  interface NormalDistribution {
    cdf(x: number, mean: number, std: number): number
    inv(p: number, mean: number, std: number): number
  }
  interface StudentTDistribution {
    cdf(x: number, dof: number): number
    inv(p: number, dof: number): number
  }
  interface CentralFDistribution {
    cdf(x: number, df1: number, df2: number): number
  }
  interface JStat {
    normal: NormalDistribution
    studentt: StudentTDistribution
    centralF: CentralFDistribution
  }
  const jStat: JStat
  export default jStat
}
